// The settings file: Windows-1252 bytes, reading with its default, writing
// that leaves everything else in the file alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "errors/errors.h"
#include "i18n/cp1252.h"
#include "i18n/ini_file.h"
#include "i18n/language_setting.h"
#include "output/utf8_path.h"
#ifndef _WIN32
#include "support/child_process.h"
#endif

namespace pixalune {
namespace {

namespace fs = std::filesystem;

// The section name as the file holds it: é is the one byte 0xE9.
const std::string kSection = "Param\xE9trage";
// The same section name in UTF-8, as callers pass it to IniFile. The file on disk carries the
// one-byte form that kSection holds.
const std::string kSectionUtf8 = "Paramétrage";

// Each test gets its own empty folder under the system temp directory, named from a random number
// and the test's name. TearDown removes it again.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("pixalune_ini_" + std::to_string(std::random_device()()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // remove_all before creating clears any leftover folder of the same name, so every test
        // starts from an empty directory.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Gives a file inside the test's folder, the settings file name by default.
    std::string path(const std::string& name = "Pixalune.ini") const { return (dir_ / name).string(); }

    static void writeBytes(const std::string& file, const std::string& bytes)
    {
        // Binary mode writes line ends and high bytes exactly as given, with no translation on
        // Windows.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string readBytes(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Reads key "Langue" of the accented section through IniFile with "xx" as the default, so "xx"
    // means the key was not found or the file could not be used.
    static std::string readLangue(const std::string& file)
    {
        return IniFile(file).ReadString(kSectionUtf8, "Langue", "xx");
    }

    fs::path dir_;
};

TEST_F(IniFileTest, WriteString_CreatesFileWithSectionHeaderAndKeyLine_InWindows1252)
{
    IniFile(path()).WriteString(kSectionUtf8, "Langue", "en");
    // A new file gets the header and the key line, each ending in CRLF, with é stored as the
    // single byte 0xE9.
    EXPECT_EQ(readBytes(path()), "[Param\xE9trage]\r\nLangue=en\r\n");
}

TEST_F(IniFileTest, WriteString_CreatesMissingConfigDirectory)
{
    const std::string nested = (dir_ / "config" / "deeper" / "Pixalune.ini").string();
    IniFile(nested).WriteString(kSectionUtf8, "Langue", "fr");
    EXPECT_EQ(readBytes(nested), "[Param\xE9trage]\r\nLangue=fr\r\n");
}

// Only the value's bytes may change. The same key in [Autre], the comment line, the neighbouring
// keys and the blank lines all stay. The expected text replaces the nine characters of "Langue=fr"
// in the original.
TEST_F(IniFileTest, WriteString_ReplacesOnlyTheValue_AndKeepsOtherSectionsKeysAndComments)
{
    const std::string before =
        "; my settings\r\n[Autre]\r\nLangue=de\r\nx=1\r\n\r\n[Param\xE9trage]\r\nAvant=1\r\nLangue=fr\r\nApres=2\r\n\r\n"
        "[Fin]\r\ny=2\r\n";
    writeBytes(path(), before);
    IniFile(path()).WriteString(kSectionUtf8, "Langue", "en");
    std::string expected = before;
    expected.replace(expected.find("Langue=fr"), 9, "Langue=en");
    EXPECT_EQ(readBytes(path()), expected);
}

TEST_F(IniFileTest, WriteString_AddsKeyAfterLastEntryOfExistingSection)
{
    // The upper-case header still matches the section, since names ignore case. The new line goes
    // right after "Autre=1", before the blank line, and ends in CRLF although the rest of the file
    // uses LF.
    writeBytes(path(), "[PARAM\xC9TRAGE]\nAutre=1\n\n[Suite]\nz=3\n");
    IniFile(path()).WriteString(kSectionUtf8, "Langue", "en");
    EXPECT_EQ(readBytes(path()), "[PARAM\xC9TRAGE]\nAutre=1\nLangue=en\r\n\n[Suite]\nz=3\n");
}

TEST_F(IniFileTest, WriteString_AppendsSectionAfterOtherContent)
{
    struct Case { const char* name; std::string before; std::string expected; };
    // A new section goes after the existing content. A break is added when the last line has none,
    // and one blank line is added unless the file already ends with one. An empty file gets just
    // the section.
    const Case cases[] = {
        {"ends with a break", "[Autre]\r\nk=v\r\n", "[Autre]\r\nk=v\r\n\r\n[Param\xE9trage]\r\nLangue=en\r\n"},
        {"no final break", "[Autre]\nk=v", "[Autre]\nk=v\r\n\r\n[Param\xE9trage]\r\nLangue=en\r\n"},
        {"ends with a blank line", "[Autre]\nk=v\n\n", "[Autre]\nk=v\n\n[Param\xE9trage]\r\nLangue=en\r\n"},
        {"empty file", "", "[Param\xE9trage]\r\nLangue=en\r\n"},
    };
    for (const Case& c : cases) {
        writeBytes(path(), c.before);
        IniFile(path()).WriteString(kSectionUtf8, "Langue", "en");
        EXPECT_EQ(readBytes(path()), c.expected) << c.name;
    }
}

TEST_F(IniFileTest, WriteString_KeepsBinaryContentByteForByte)
{
    std::string binary;
    // All 256 byte values followed by a break. The write must keep them as a prefix, and the
    // section added after them must still read back.
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    binary += "\n";
    writeBytes(path(), binary);
    IniFile(path()).WriteString(kSectionUtf8, "Langue", "fr");
    const std::string after = readBytes(path());
    ASSERT_GE(after.size(), binary.size());
    EXPECT_EQ(after.substr(0, binary.size()), binary);
    EXPECT_EQ(readLangue(path()), "fr");
}

TEST_F(IniFileTest, WriteString_Fails_WhenParentIsARegularFile_AndNamesThePath)
{
    // A regular file named "plain" stands where the parent folder should be, so the folder cannot
    // be made. The message must name the full target path.
    writeBytes(path("plain"), "not a directory");
    const std::string target = path("plain") + "/Pixalune.ini";
    try {
        IniFile(target).WriteString(kSectionUtf8, "Langue", "en");
        FAIL() << "the write should fail";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Impossible d'écrire dans " + target);
    }
}

TEST_F(IniFileTest, WriteString_Fails_WhenThereIsNoPathOrThePathIsADirectory)
{
    // An empty path and a path that is a directory both throw, and the directory is left in place
    // rather than replaced.
    EXPECT_THROW(IniFile("").WriteString(kSectionUtf8, "Langue", "en"), EIniFileException);
    fs::create_directory(path("dir.ini"));
    EXPECT_THROW(IniFile(path("dir.ini")).WriteString(kSectionUtf8, "Langue", "en"), EIniFileException);
    EXPECT_TRUE(fs::is_directory(path("dir.ini")));
}

TEST_F(IniFileTest, WriteString_FailureLeavesExistingFileUntouched_AndNoTemporaryBehind)
{
    // A file too large to be ours is refused rather than rewritten.
    const std::string big = "[Param\xE9trage]\r\nLangue=fr\r\n" + std::string(kProfileFileMax, ';');
    // The file holds the section plus kProfileFileMax filler bytes. The write throws and leaves
    // those bytes as they were. The folder still holds exactly one entry, so no temporary file is
    // left behind.
    writeBytes(path(), big);
    EXPECT_THROW(IniFile(path()).WriteString(kSectionUtf8, "Langue", "en"), EIniFileException);
    EXPECT_EQ(readBytes(path()), big);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Links, the kernel's rule for shared folders, pipes and devices: the POSIX side.
#ifndef _WIN32
TEST_F(IniFileTest, WriteString_ThroughSymbolicLink_UpdatesTheTarget)
{
    writeBytes(path("real.ini"), "[Param\xE9trage]\r\nLangue=fr\r\n");
    // path() becomes a link to real.ini. After the write the link is still a link, and the change
    // is in its target.
    fs::create_symlink(path("real.ini"), path());
    IniFile(path()).WriteString(kSectionUtf8, "Langue", "en");
    EXPECT_TRUE(fs::is_symlink(path()));
    EXPECT_EQ(readBytes(path("real.ini")), "[Param\xE9trage]\r\nLangue=en\r\n");
}

TEST_F(IniFileTest, WriteString_LinkTheKernelRuleRefusesOrThatLeadsNowhere_IsNotFollowed)
{
    // A dangling link: nothing is created through it.
    fs::create_symlink(path("later.ini"), path());
    // The link points at a file that does not exist. The write throws instead of creating that
    // file.
    EXPECT_THROW(IniFile(path()).WriteString(kSectionUtf8, "Langue", "en"), EIniFileException);
    EXPECT_FALSE(fs::exists(path("later.ini")));
    EXPECT_TRUE(fs::is_symlink(path()));

    // Changing a link's owner needs root, so the rest of the test is skipped for other users.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    // Someone else's link in a sticky folder open to everyone, pointing at my file.
    const std::string mine = "[Param\xE9trage]\r\nLangue=fr\r\n";
    writeBytes(path("mine.ini"), mine);
    fs::create_directory(path("shared"));
    // Mode 01777 makes the folder writable by everyone with the sticky bit set: the shared-folder
    // case the file's comment describes.
    ASSERT_EQ(::chmod(path("shared").c_str(), 01777), 0);
    const std::string planted = path("shared") + "/Pixalune.ini";
    fs::create_symlink(path("mine.ini"), planted);
    // lchown changes the owner of the link itself, not of mine.ini. The write through this link
    // must throw, and mine.ini must keep its bytes.
    ASSERT_EQ(::lchown(planted.c_str(), 4242, 4242), 0);
    EXPECT_THROW(IniFile(planted).WriteString(kSectionUtf8, "Langue", "en"), EIniFileException);
    EXPECT_EQ(readBytes(path("mine.ini")), mine);
}

TEST_F(IniFileTest, PipeOrDeviceAsTheSettingsFile_ReadsAsMissingAndIsNotWritten_WithoutWaiting)
{
    // A named pipe takes the place of the settings file. Opening it for reading would block until
    // a writer appears.
    ASSERT_EQ(::mkfifo(path().c_str(), 0644), 0);
    for (const std::string& file : {path(), std::string("/dev/zero")}) {
        SCOPED_TRACE(file);
        // Each read runs in a child process, so a blocked open cannot hang the test run. Per the
        // message, -1 means the read waited. The pipe and /dev/zero must both read as missing and
        // give "xx".
        EXPECT_EQ(testing_support::exitCodeInChild([&] { return readLangue(file) == "xx" ? 0 : 1; }), 0)
            << "-1: the read waited";
    }
    // The write runs in a child too. 0 means it threw EIniFileException, and 1 means it returned
    // normally.
    const int code = testing_support::exitCodeInChild([&] {
        try {
            IniFile(path()).WriteString(kSectionUtf8, "Langue", "en");
        } catch (const EIniFileException&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(code, 0) << "-1: the write waited";
    struct stat st {};
    // lstat does not follow links, so this checks that the pipe itself is still there and was not
    // replaced by a regular file.
    ASSERT_EQ(::lstat(path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

#endif

// Names match ignoring case, blanks around names and values are trimmed, and enclosing double
// quotes are dropped. A line starting with ';' is a comment. The section must be spelt in
// Windows-1252, and the value comes back converted to UTF-8.
TEST_F(IniFileTest, ReadString_TableOfFiles)
{
    struct Case { const char* name; std::string contents; std::string expected; };
    const Case cases[] = {
        {"written by the program", "[Param\xE9trage]\r\nLangue=en\r\n", "en"},
        {"LF line ends", "[Param\xE9trage]\nLangue=en\n", "en"},
        {"no final break", "[Param\xE9trage]\r\nLangue=en", "en"},
        {"upper case kept", "[Param\xE9trage]\r\nLangue=FR\r\n", "FR"},
        {"names ignore case", "[pARAM\xC9TRAGE]\r\nlangue=en\r\n", "en"},
        {"blanks around name and value", "  [ Param\xE9trage ]  \r\n  Langue  =  en  \r\n", "en"},
        {"quoted value", "[Param\xE9trage]\r\nLangue=\"en\"\r\n", "en"},
        {"empty value", "[Param\xE9trage]\r\nLangue=\r\n", ""},
        {"key missing", "[Param\xE9trage]\r\nAutre=en\r\n", "xx"},
        {"commented key", "[Param\xE9trage]\r\n;Langue=en\r\n", "xx"},
        {"key in another section", "[Autre]\r\nLangue=en\r\n[Param\xE9trage]\r\n", "xx"},
        {"section missing", "Langue=en\r\n", "xx"},
        {"section spelt in UTF-8", "[Param\xC3\xA9trage]\r\nLangue=en\r\n", "xx"},
        {"after other sections", "[A]\r\nLangue=de\r\n\r\n[Param\xE9trage]\r\nLangue=en\r\n[B]\r\nLangue=it\r\n", "en"},
        {"empty file", "", "xx"},
        {"value in Windows-1252", "[Param\xE9trage]\r\nLangue=\xE9\x80\r\n", "é€"},
        {"binary", std::string("\0\xFF\xFE[\x01\n\x80]=\0", 11), "xx"},
    };
    for (const Case& c : cases) {
        writeBytes(path(), c.contents);
        EXPECT_EQ(readLangue(path()), c.expected) << c.name;
    }
}

TEST_F(IniFileTest, ReadString_OverlongValue_ComesBackAs2047Characters)
{
    const std::string value = "en" + std::string(3000, 'z');
    writeBytes(path(), "[Param\xE9trage]\r\nLangue=" + value + "\r\n");
    // A value of 3002 characters reads back as its first 2047.
    EXPECT_EQ(readLangue(path()), value.substr(0, 2047));
}

TEST_F(IniFileTest, ReadString_GivesDefault_ForMissingUnreadableOrEnormousFiles)
{
    // A missing file, a directory, and a file with kProfileFileMax extra bytes all give the
    // default, even though the big file starts with a valid section.
    EXPECT_EQ(readLangue(path("absent.ini")), "xx");
    fs::create_directory(path("dir.ini"));
    EXPECT_EQ(readLangue(path("dir.ini")), "xx");
    writeBytes(path("big.ini"), "[Param\xE9trage]\r\nLangue=en\r\n" + std::string(kProfileFileMax, '\n'));
    EXPECT_EQ(readLangue(path("big.ini")), "xx");
}

// Names are UTF-8 inside the program; the folder made and the file written must carry
// the very characters given, not their bytes read in some narrow code page.
TEST_F(IniFileTest, AccentedFolderAndFileNames_AreMadeAndReadUnderTheirOwnNames)
{
    const std::string folder = utf8FromPath(dir_) + "/Réglages 日本";
    const std::string file = folder + "/Pixalune é.ini";
    IniFile(file).WriteString(kSectionUtf8, "Langue", "en");
    EXPECT_EQ(readLangue(file), "en");
    EXPECT_TRUE(settingsFileExists(file));
    // The same accented path also works through settingsFileExists and startupLanguage.
    EXPECT_EQ(startupLanguage(file), Language::English);

    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
        // generic_u8string gives each entry's path relative to dir_ in UTF-8 with '/' separators,
        // so the comparison checks the characters themselves on every platform.
        const std::u8string name = entry.path().lexically_relative(dir_).generic_u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Réglages 日本", "Réglages 日本/Pixalune é.ini"}));
}

TEST_F(IniFileTest, ReadAfterWrite_GivesTheValueBack)
{
    // fr, en and fr are written in turn, and each read gives the value just written. The file ends
    // with a single section and key line, so a rewrite replaces the value rather than adding a
    // line.
    for (const char* code : {"fr", "en", "fr"}) {
        IniFile(path()).WriteString(kSectionUtf8, "Langue", code);
        EXPECT_EQ(readLangue(path()), code);
    }
    EXPECT_EQ(readBytes(path()), "[Param\xE9trage]\r\nLangue=fr\r\n");
}

// Besides the named characters, a byte such as 0x81 comes back from cp1252ToUtf8 as the two bytes
// C2 81, and "日" becomes a single '?'.
TEST(Cp1252Test, ConvertsBothWays)
{
    EXPECT_EQ(utf8ToCp1252("Paramétrage"), kSection);
    EXPECT_EQ(cp1252ToUtf8(kSection), "Paramétrage");
    EXPECT_EQ(utf8ToCp1252("€œŸ"), "\x80\x9C\x9F");
    EXPECT_EQ(cp1252ToUtf8("\x80\x9C\x9F\x81"), "€œŸ\xC2\x81");
    EXPECT_EQ(utf8ToCp1252("a\xE2\x82z"), "a??z");  // a cut sequence, byte by byte
    EXPECT_EQ(utf8ToCp1252("\xC1\xA9"), "??");       // an over-long form
    EXPECT_EQ(utf8ToCp1252("日"), "?");
    // Each of the 256 single bytes must survive the trip to UTF-8 and back unchanged.
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(byte)), byte) << b;
    }
}

// The language Qt's own dialogs are given at start-up: the saved one, French for
// anything else, and French for something other than a regular file at the place.
TEST_F(IniFileTest, StartupLanguage_IsTheSavedOneElseFrench)
{
    const struct {
        const char* what;
        const char* bytes;  // null: no file; "/": a folder
        Language expected;
    } cases[] = {
        {"no file", nullptr, Language::French},
        {"English", "[Param\xE9trage]\r\nLangue=en\r\n", Language::English},
        {"French", "[Param\xE9trage]\r\nLangue=fr\r\n", Language::French},
        {"unknown code", "[Param\xE9trage]\r\nLangue=xx\r\n", Language::French},
        {"no section", "Langue=en\r\n", Language::French},
        {"a folder", "/", Language::French},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with nothing at the path, so a folder or file from the previous case
        // cannot leak into it.
        fs::remove_all(path());
        if (c.bytes && std::string(c.bytes) == "/")
            fs::create_directories(path());
        else if (c.bytes)
            writeBytes(path(), c.bytes);
        EXPECT_EQ(startupLanguage(path()), c.expected);
        // settingsFileExists is true only when a regular file was written. The folder case and the
        // no-file case both give false.
        EXPECT_EQ(settingsFileExists(path()), c.bytes && std::string(c.bytes) != "/");
    }
}

}  // namespace
}  // namespace pixalune
