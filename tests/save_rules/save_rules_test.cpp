// The Save command's name rules, without any window.
#include <gtest/gtest.h>

#include "output/save_rules.h"

namespace pixalune {
namespace {

struct NameCase {
    const char* typed;
    int filterIndex;
    const char* baseName;
    const char* completed;
    SaveFormat format;
    const char* trimmed;   // what the next dialog proposes after a write
};

std::ostream& operator<<(std::ostream& os, const NameCase& c)
{
    return os << '"' << c.typed << "\" filter " << c.filterIndex;
}

class SaveNameRules : public ::testing::TestWithParam<NameCase> {};

TEST_P(SaveNameRules, BaseNameExtensionFormatAndTrim)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(saveBaseName(c.typed), c.baseName);
    const std::string completed = withFilterExtension(c.typed, c.filterIndex);
    EXPECT_EQ(completed, c.completed);
    EXPECT_EQ(saveFormatFor(completed), c.format);
    if (c.format != SaveFormat::None) {
        EXPECT_EQ(trimmedSaveName(completed), c.trimmed);
    }
}

constexpr auto None = SaveFormat::None;
constexpr auto Bmp = SaveFormat::Bmp;
constexpr auto Jpeg = SaveFormat::Jpeg;
constexpr auto Gif = SaveFormat::Gif;
constexpr auto Png = SaveFormat::Png;

INSTANTIATE_TEST_SUITE_P(
    Table, SaveNameRules,
    ::testing::Values(
        // a bare name takes the chosen filter's extension
        NameCase{"/home/u/capture", 1, "capture", "/home/u/capture.jpg", Jpeg, "/home/u/capture"},
        NameCase{"/home/u/capture", 2, "capture", "/home/u/capture.jpg", Jpeg, "/home/u/capture"},
        NameCase{"/home/u/capture", 3, "capture", "/home/u/capture.bmp", Bmp, "/home/u/capture"},
        NameCase{"/home/u/capture", 4, "capture", "/home/u/capture.gif", Gif, "/home/u/capture"},
        NameCase{"/home/u/capture", 5, "capture", "/home/u/capture.png", Png, "/home/u/capture"},
        // an index outside 1..5 appends nothing, so the name is refused
        NameCase{"/home/u/capture", 0, "capture", "/home/u/capture", None, ""},
        NameCase{"/home/u/capture", 6, "capture", "/home/u/capture", None, ""},
        // a dot anywhere in the name: the filter plays no part
        NameCase{"/home/u/capture.png", 2, "capture.png", "/home/u/capture.png", Png, "/home/u/capture"},
        NameCase{"/home/u/shot.jpg", 4, "shot.jpg", "/home/u/shot.jpg", Jpeg, "/home/u/shot"},
        NameCase{"/home/u/.hidden", 3, ".hidden", "/home/u/.hidden", None, ""},
        // case-sensitive endings, and endings that are not three letters
        NameCase{"/home/u/photo.PNG", 1, "photo.PNG", "/home/u/photo.PNG", None, ""},
        NameCase{"/home/u/photo.Jpg", 1, "photo.Jpg", "/home/u/photo.Jpg", None, ""},
        NameCase{"/home/u/photo.jpeg", 1, "photo.jpeg", "/home/u/photo.jpeg", None, ""},
        NameCase{"/home/u/photo.1", 1, "photo.1", "/home/u/photo.1", None, ""},
        // only the last three characters count
        NameCase{"/home/u/a.xbmp", 1, "a.xbmp", "/home/u/a.xbmp", Bmp, "/home/u/a."},
        NameCase{"/home/u/a.bmp.gif", 1, "a.bmp.gif", "/home/u/a.bmp.gif", Gif, "/home/u/a.bmp"},
        // dots in folder names do not count
        NameCase{"/home/u/v1.2/shot", 3, "shot", "/home/u/v1.2/shot.bmp", Bmp, "/home/u/v1.2/shot"},
        // a trailing separator is never the one the walk stops at
        NameCase{"/home/u.d/", 5, "u.d/", "/home/u.d/", None, ""},
        NameCase{"/tmp/", 5, "tmp/", "/tmp/.png", Png, "/tmp/"},
        // no separator at all: the base name stays empty, so the extension is appended
        NameCase{"capture.png", 5, "", "capture.png.png", Png, "capture.png"},
        NameCase{"", 1, "", ".jpg", Jpeg, ""}));

TEST(SaveNameRules, BaseName_IsEmpty_WithoutSeparator)
{
    EXPECT_EQ(saveBaseName("name.jpg"), "");
    EXPECT_EQ(saveBaseName(""), "");
}

TEST(SaveNameRules, BaseName_UsesTheGivenSeparators)
{
    struct Case {
        const char* path;
        const char* separators;
        const char* baseName;
    };
    const Case cases[] = {
        {"c:\\a.b\\shot", "\\", "shot"},
        {"c:\\a.b\\shot", "/", ""},
        // Windows takes either separator, whichever comes last
        {"c:\\a.b/shot", "\\/", "shot"},
        {"c:/a.b\\shot", "\\/", "shot"},
        {"c:/a\\b.d/", "\\/", "b.d/"},
        {"c:\\x/y.z\\", "\\/", "y.z\\"},
        {"name.jpg", "\\/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(saveBaseName(c.path, c.separators), c.baseName) << c.path << " with " << c.separators;
    // The dot in the folder's name does not count, after either separator.
    EXPECT_EQ(withFilterExtension("c:\\v1.2/shot", 5, "\\/"), "c:\\v1.2/shot.png");
    EXPECT_EQ(withFilterExtension("c:/v1.2\\shot", 3, "\\/"), "c:/v1.2\\shot.bmp");
}

TEST(SaveNameRules, PlatformSeparators)
{
#ifdef _WIN32
    EXPECT_EQ(saveBaseName("c:\\shots\\a"), "a");
    EXPECT_EQ(saveBaseName("c:/shots/a"), "a");
#else
    EXPECT_EQ(saveBaseName("/shots\\a"), "shots\\a");
#endif
}

TEST(SaveNameRules, BaseName_KeepsWholeText_WhenOnlySeparatorIsLast)
{
    EXPECT_EQ(saveBaseName("/"), "/");
    EXPECT_EQ(saveBaseName("ab/"), "ab/");
}

TEST(SaveNameRules, Format_NeedsThreeCharacters)
{
    EXPECT_EQ(saveFormatFor("mp"), SaveFormat::None);
    EXPECT_EQ(saveFormatFor("bmp"), SaveFormat::Bmp);
    EXPECT_EQ(saveFormatFor("png "), SaveFormat::None);
}

TEST(SaveNameRules, JpegQuality_Is75OnlyForTheSecondFilter)
{
    const std::pair<int, int> table[] = {{0, 100}, {1, 100}, {2, 75}, {3, 100}, {4, 100}, {5, 100}, {6, 100}, {-2, 100}};
    for (auto [index, quality] : table) EXPECT_EQ(jpegQualityFor(index), quality) << index;
}

TEST(SaveNameRules, FilterExtension_ByIndex)
{
    const std::pair<int, const char*> table[] = {{0, ""}, {1, ".jpg"}, {2, ".jpg"}, {3, ".bmp"},
                                                 {4, ".gif"}, {5, ".png"}, {6, ""}, {-1, ""}};
    for (auto [index, ext] : table) EXPECT_EQ(filterExtension(index), ext) << index;
}

TEST(SaveNameRules, Trim_RemovesFourCharacters_AndNeverUnderflows)
{
    EXPECT_EQ(trimmedSaveName("/x/shot.png"), "/x/shot");
    EXPECT_EQ(trimmedSaveName("a.bmp"), "a");
    EXPECT_EQ(trimmedSaveName(".bmp"), "");
    EXPECT_EQ(trimmedSaveName("bmp"), "");
}

// Names reach the rules in UTF-8: a character may take two to four bytes, and a
// broken sequence must never be left at the end of the proposed name.
TEST(SaveNameRules, Trim_CountsCharacters_NotBytes)
{
    const std::pair<const char*, const char*> table[] = {
        {"/x/a.\xC3\xA9" "bmp", "/x/a."},                           // é: two bytes
        {"/x/\xC3\xA9t\xC3\xA9.bmp", "/x/\xC3\xA9t\xC3\xA9"},    // accents before the extension stay
        {"/x/a.\xE2\x82\xAC" "bmp", "/x/a."},                      // €: three bytes
        {"/x/a.\xF0\x9F\x98\x80" "bmp", "/x/a."},                 // an emoji: four bytes
        {"/x/a.\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "/x/a."},      // four two-byte characters
        {"\xC3\xA9" "bmp", ""},
        {"\xC3\xA9", ""},
        // a byte outside any complete sequence is one character of its own
        {"/x/ab\xA9" "bmp", "/x/ab"},
        {"/x/ab\xFF" "bmp", "/x/ab"},
        {"/x/a\xC3\xA9\xA9" "bmp", "/x/a\xC3\xA9"},
    };
    for (auto [path, trimmed] : table) EXPECT_EQ(trimmedSaveName(path), trimmed) << path;
}

}  // namespace
}  // namespace pixalune
