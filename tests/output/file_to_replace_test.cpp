// Which file the question before a save names: none when nothing would be replaced,
// the typed path for a file, a link's target for a link, and the create error for a
// path whose folder cannot hold a file. Built for Linux and Windows alike.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "errors/errors.h"
#include "output/file_writer.h"
#include "output/file_writer_test_support.h"

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace pixalune;
using namespace pixalune::testing_support;

TEST(FileToReplace, NamesOnlyAFileThatIsThere)
{
    ScratchFolder dir;
    writeFile(dir.path("old.png"), {'o', 'l', 'd'});
    std::filesystem::create_directory(pathFromUtf8(dir.path("folder.png")));
    const struct {
        std::string typed;
        std::optional<std::string> named;
    } cases[] = {
        {dir.path("old.png"), dir.path("old.png")},
        {dir.path("new.png"), std::nullopt},
        // A folder is not asked about: the write itself refuses it.
        {dir.path("folder.png"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(fileToReplace(c.typed), c.named);
    }
}

TEST(FileToReplace, AFileInPlaceOfItsFolder_IsTheCreateErrorNamingThePath)
{
    ScratchFolder dir;
    writeFile(dir.path("file"), {'x'});
    const std::string typed = dir.path("file/shot.bmp");
    try {
        fileToReplace(typed);
        FAIL() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Impossible de créer le fichier " + typed);
    }
}

#ifndef _WIN32
TEST(FileToReplace, ALinkIsNamedByItsTarget_AndALinkToNothingIsRefused)
{
    ScratchFolder dir;
    writeFile(dir.path("real.png"), {'r'});
    ASSERT_EQ(::symlink("real.png", dir.path("link.png").c_str()), 0);
    ASSERT_EQ(::symlink("gone.png", dir.path("dangling.png").c_str()), 0);
    EXPECT_EQ(fileToReplace(dir.path("link.png")), dir.path("real.png"));
    EXPECT_THROW(fileToReplace(dir.path("dangling.png")), EFCreateError);
}
#endif
