// Which file a save really writes: links are followed as the kernel's protection for
// shared folders allows, and a refused link leaves the file it points to untouched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "output/file_writer.h"
#include "output/file_writer_test_support.h"
#include "output/write_target.h"

using namespace pixalune;
using namespace pixalune::testing_support;

namespace {

const std::vector<std::uint8_t> kVictim = {'p', 'r', 'i', 'v', 'a', 't', 'e'};
const std::vector<std::uint8_t> kNew = {'n', 'e', 'w'};
constexpr uid_t kSomeoneElse = 4242;  // no account needed: only the number is compared

auto writes(const std::vector<std::uint8_t>& bytes)
{
    return [bytes](ByteSink& sink) { sink.write(bytes.data(), bytes.size()); };
}

// A folder shared like /tmp, with the given mode and owner; the file a link there
// points at lives outside it.
struct SharedFolderCase {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
};

}  // namespace

TEST(WriteTarget, LinkInASharedFolder_IsFollowedOnlyAsTheKernelRuleAllows)
{
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    const uid_t me = ::geteuid();
    const SharedFolderCase cases[] = {
        {"sticky, world-writable, someone else's link", 01777, me, kSomeoneElse, false},
        {"sticky, world-writable, the folder owner's link", 01777, kSomeoneElse, kSomeoneElse, true},
        {"sticky, world-writable, my own link", 01777, me, me, true},
        {"world-writable but not sticky", 0777, me, kSomeoneElse, true},
        {"sticky but not world-writable", 01770, me, kSomeoneElse, true},
        {"a private folder", 0755, me, kSomeoneElse, true},
    };
    for (const SharedFolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        const std::string shared = dir.path("shared");
        ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
        writeFile(dir.path("victim.png"), kVictim);
        const std::string link = shared + "/shot.png";
        ASSERT_EQ(::symlink(dir.path("victim.png").c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);

        if (c.followed) {
            EXPECT_EQ(resolveWriteTarget(link).path, dir.path("victim.png"));
            writeFileReplacing(link, writes(kNew));
            EXPECT_EQ(readFile(dir.path("victim.png")), kNew);
        } else {
            bool produced = false;
            try {
                writeFileReplacing(link, [&](ByteSink&) { produced = true; });
                ADD_FAILURE() << "the planted link was followed";
            } catch (const EFCreateError& e) {
                EXPECT_EQ(std::string(e.what()), "Impossible de créer le fichier " + link);
            }
            EXPECT_FALSE(produced);
            EXPECT_THROW(resolveWriteTarget(link), EFCreateError);
            EXPECT_EQ(readFile(dir.path("victim.png")), kVictim);
        }
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"shared", "victim.png"}));
    }
}

TEST(WriteTarget, PlantedLinkAnywhereInAChainIsRefused)
{
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    ScratchFolder dir;
    const std::string shared = dir.path("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    writeFile(dir.path("victim.png"), kVictim);
    // My link in my folder leads to someone else's link in the shared folder.
    ASSERT_EQ(::symlink(dir.path("victim.png").c_str(), (shared + "/planted.png").c_str()), 0);
    ASSERT_EQ(::lchown((shared + "/planted.png").c_str(), kSomeoneElse, kSomeoneElse), 0);
    ASSERT_EQ(::symlink("shared/planted.png", dir.path("mine.png").c_str()), 0);
    EXPECT_THROW(writeFileReplacing(dir.path("mine.png"), writes(kNew)), EFCreateError);
    EXPECT_EQ(readFile(dir.path("victim.png")), kVictim);
}

TEST(WriteTarget, NamesTheFileThatAWriteReallyReplaces)
{
    ScratchFolder dir;
    writeFile(dir.path("real.png"), kVictim);
    ASSERT_EQ(::symlink("real.png", dir.path("link.png").c_str()), 0);
    struct Case {
        std::string typed;
        std::string real;
        bool exists;
    };
    const Case cases[] = {
        {dir.path("real.png"), dir.path("real.png"), true},
        {dir.path("link.png"), dir.path("real.png"), true},
        {dir.path("new.png"), dir.path("new.png"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const WriteTarget target = resolveWriteTarget(c.typed);
        EXPECT_EQ(target.path, c.real);
        EXPECT_EQ(target.exists, c.exists);
        if (c.exists) {
            EXPECT_TRUE(S_ISREG(target.status.st_mode));
        }
    }
}

TEST(WriteTarget, RelativeNamesResolveFromTheWorkingFolder)
{
    ScratchFolder dir;
    writeFile(dir.path("real.png"), kVictim);
    ASSERT_EQ(::symlink("real.png", dir.path("link.png").c_str()), 0);
    struct WorkingFolder {
        std::filesystem::path before = std::filesystem::current_path();
        explicit WorkingFolder(const std::string& to) { std::filesystem::current_path(to); }
        ~WorkingFolder() { std::filesystem::current_path(before); }
    } inScratch(dir.root());
    EXPECT_EQ(resolveWriteTarget("link.png").path, "./real.png");
    writeFileReplacing("link.png", writes(kNew));
    EXPECT_EQ(readFile(dir.path("real.png")), kNew);
}
