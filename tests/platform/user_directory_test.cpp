// The folder for the user's private run-time files, when other users share /tmp:
// whatever they plant under our name is left alone and the lock still has a home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/user_directory.h"

namespace pixalune {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kSomeoneElse = 4242;

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A scratch world: a shared temporary folder like /tmp, a home folder, a runtime folder.
class UserDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pixalune-userdir-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        for (const char* d : {"tmp", "home", "runtime"}) fs::create_directory(root_ + "/" + d);
        ASSERT_EQ(::chmod((root_ + "/tmp").c_str(), 01777), 0);
        ASSERT_EQ(::chmod((root_ + "/runtime").c_str(), 0700), 0);
        places_.sharedTemporary = root_ + "/tmp";
        places_.home = root_ + "/home";
        places_.hostName = "box";
        places_.user = ::getuid();
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string inTmp() const { return places_.sharedTemporary + "/pixalune-" + std::to_string(places_.user); }
    std::string inHome() const
    {
        return places_.home + "/.cache/pixalune-box-" + std::to_string(places_.user);
    }

    std::string root_;
    PrivateDirectoryPlaces places_;
};

TEST_F(UserDirectoryTest, TheUsersOwnRuntimeDirectoryComesFirst)
{
    places_.runtimeDirectory = root_ + "/runtime";
    EXPECT_EQ(userPrivateDirectory(places_), root_ + "/runtime");
    EXPECT_FALSE(fs::exists(inTmp()));
}

TEST_F(UserDirectoryTest, ARuntimeDirectoryOthersMayRead_IsStillOurs)
{
    ASSERT_EQ(::chmod((root_ + "/runtime").c_str(), 0755), 0);
    places_.runtimeDirectory = root_ + "/runtime";
    EXPECT_EQ(userPrivateDirectory(places_), root_ + "/runtime");
}

TEST_F(UserDirectoryTest, WithoutAUsableRuntimeDirectory_AFolderOfOurOwnInTmp)
{
    const std::string groupWritable = root_ + "/group-writable", openToAll = root_ + "/open", shared = root_ + "/shared";
    for (const auto& [folder, mode] : {std::pair{groupWritable, 0770}, {openToAll, 0777}, {shared, 01777}}) {
        fs::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), static_cast<mode_t>(mode)), 0);
    }
    for (const std::string& runtime :
         {std::string(), root_ + "/missing", groupWritable, openToAll, shared, root_ + "/foreign"}) {
        SCOPED_TRACE(runtime);
        if (runtime == root_ + "/foreign") {
            fs::create_directory(runtime);
            if (::geteuid() != 0) GTEST_SKIP() << "a folder of someone else's needs root";
            ASSERT_EQ(::chown(runtime.c_str(), kSomeoneElse, kSomeoneElse), 0);
        }
        places_.runtimeDirectory = runtime;
        EXPECT_EQ(userPrivateDirectory(places_), inTmp());
        EXPECT_EQ(modeOf(inTmp()), 0700u);
        // Found again as it is on the next start.
        EXPECT_EQ(userPrivateDirectory(places_), inTmp());
    }
}

TEST_F(UserDirectoryTest, WhatOthersPlantUnderOurNameInTmp_IsLeftAlone_AndTheHomeFolderServes)
{
    if (::geteuid() != 0) GTEST_SKIP() << "planting as someone else needs root";
    struct Case {
        const char* name;
        void (*plant)(const std::string& at, const std::string& root);
    };
    const Case cases[] = {
        {"someone else's open folder",
         [](const std::string& at, const std::string&) {
             fs::create_directory(at);
             ::chmod(at.c_str(), 0777);
             ::chown(at.c_str(), kSomeoneElse, kSomeoneElse);
         }},
        {"a link to a folder of ours",
         [](const std::string& at, const std::string& root) {
             fs::create_directory(root + "/target");
             ::chmod((root + "/target").c_str(), 0700);
             fs::create_directory_symlink(root + "/target", at);
             ::lchown(at.c_str(), kSomeoneElse, kSomeoneElse);
         }},
        {"a file", [](const std::string& at, const std::string&) {
             std::ofstream(at) << "planted";
             ::chown(at.c_str(), kSomeoneElse, kSomeoneElse);
         }},
        {"our own folder, opened to others", [](const std::string& at, const std::string&) {
             fs::create_directory(at);
             ::chmod(at.c_str(), 0777);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.plant(inTmp(), root_);
        struct stat before {};
        ASSERT_EQ(::lstat(inTmp().c_str(), &before), 0);

        EXPECT_EQ(userPrivateDirectory(places_), inHome());
        EXPECT_EQ(modeOf(inHome()), 0700u);
        // Found again: the next copy looks in the same place, so the lock holds.
        EXPECT_EQ(userPrivateDirectory(places_), inHome());

        struct stat after {};
        ASSERT_EQ(::lstat(inTmp().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        if (fs::exists(root_ + "/target")) {
            EXPECT_TRUE(fs::is_empty(root_ + "/target"));
        }
    }
}

TEST_F(UserDirectoryTest, NoPrivatePlaceAtAll_IsEmpty)
{
    std::ofstream(inTmp()) << "in the way";
    fs::remove_all(places_.home);
    std::ofstream(places_.home) << "not a folder";
    EXPECT_EQ(userPrivateDirectory(places_), "");
    places_.home.clear();
    EXPECT_EQ(userPrivateDirectory(places_), "");
}

}  // namespace
}  // namespace pixalune
