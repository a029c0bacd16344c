// Saving in folders others can read: the new file is private until complete, a
// killed save leaves nothing behind, a pipe never holds the program up, and every
// name the file system accepts can be saved.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "output/file_writer.h"
#include "output/file_writer_test_support.h"
#include "support/child_process.h"

using namespace pixalune;
using namespace pixalune::testing_support;

namespace {

const std::vector<std::uint8_t> kOld = {'o', 'l', 'd'};
const std::vector<std::uint8_t> kNew = {'n', 'e', 'w', '!'};
// Each test runs under both kinds of temporary file.
const TemporaryKind kKinds[] = {TemporaryKind::Unnamed, TemporaryKind::NamedOnly};

const char* kindName(TemporaryKind kind) { return kind == TemporaryKind::Unnamed ? "unnamed" : "named"; }

// The bytes are captured by value, so the returned producer stays usable after its argument is
// gone.
auto writes(const std::vector<std::uint8_t>& bytes)
{
    return [bytes](ByteSink& sink) { sink.write(bytes.data(), bytes.size()); };
}

// lstat reports a link itself, not its target. 07777 keeps the permission, setuid, setgid and
// sticky bits.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Sets the umask for a scope.
class ScopedUmask {
public:
    // umask returns the previous mask, which the destructor puts back.
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

}  // namespace

// With umask 0 the finished file is 0666, so a temporary at 0600 shows it was private while
// written.
TEST(FileWriterSafety, NewFileIsOnlyTheUsersUntilComplete_ThenTakesItsFinalMode)
{
    // Under this mask the final mode would let everyone read.
    ScopedUmask open(0);  // the final mode would let everyone read
    for (TemporaryKind kind : kKinds) {
        for (bool replacing : {false, true}) {
            SCOPED_TRACE(std::string(kindName(kind)) + (replacing ? ", replacing" : ", new"));
            ScratchFolder dir;
            const std::string target = dir.path("shot.png");
            if (replacing) {
                writeFile(target, kOld);
                ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
            }
            std::vector<std::string> seen;
            mode_t tempMode = 0;
            // The producer runs while the save is in progress: it records the folder's names and
            // the mode of any entry other than shot.png.
            writeFileReplacing(target, [&](ByteSink& sink) {
                sink.write(kNew.data(), kNew.size());
                seen = dir.names();
                for (const std::string& name : seen)
                    if (name != "shot.png") tempMode = modeOf(dir.path(name));
            }, kind);
            const std::vector<std::string> before = replacing ? std::vector<std::string>{"shot.png"}
                                                              : std::vector<std::string>{};
            if (kind == TemporaryKind::Unnamed) {
                // Nothing in the folder shows the file while it is written.
                EXPECT_EQ(seen, before);
            } else {
                // A named temporary shows up as exactly one extra entry.
                ASSERT_EQ(seen.size(), before.size() + 1);
                EXPECT_EQ(tempMode, 0600u);
            }
            EXPECT_EQ(readFile(target), kNew);
            // A new file gets 0666 under umask 0; a replaced file keeps its 0644.
            EXPECT_EQ(modeOf(target), replacing ? 0644u : 0666u);
            // Afterwards no temporary remains.
            EXPECT_EQ(dir.names(), std::vector<std::string>{"shot.png"});
        }
    }
}

// A child writes 4 MiB, reports through a pipe, then waits to be killed with SIGKILL, so no
// cleanup can run.
TEST(FileWriterSafety, ProcessKilledWhileWriting_LeavesOnlyTheTargetAsItWas)
{
    const std::vector<std::uint8_t> big(4 << 20, 0x5A);
    for (bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replacing" : "new");
        ScratchFolder dir;
        const std::string target = dir.path("shot.bmp");
        if (replacing) writeFile(target, kOld);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            writeFileReplacing(target, [&](ByteSink& sink) {
                sink.write(big.data(), big.size());  // large enough to reach the disk at once
                const char c = 'w';
                (void)!::write(ready[1], &c, 1);
                for (;;) ::pause();
            });
            std::_Exit(1);
        }
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child must have died by the signal, not by exiting.
        EXPECT_TRUE(WIFSIGNALED(status));
        // A killed replacement leaves the old content and no temporary; a killed new save leaves
        // the folder empty.
        if (replacing) {
            EXPECT_EQ(dir.names(), std::vector<std::string>{"shot.bmp"});
            EXPECT_EQ(readFile(target), kOld);
        } else {
            EXPECT_TRUE(dir.names().empty());
        }
    }
}

TEST(FileWriterSafety, PipeInTheTargetsPlace_IsACreateErrorAtOnce_AndGetsNoByte)
{
    struct Case {
        const char* name;
        bool reader;        // a process has the pipe open for reading
        bool throughLink;   // the typed name is a link to the pipe
    };
    const Case cases[] = {
        {"no reader", false, false},
        {"a reader waiting", true, false},
        {"through a link", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        const std::string fifo = dir.path("shot.png");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        // O_NONBLOCK lets the open for reading return without a writer, so a reader is waiting
        // when the save starts.
        const int reader = c.reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        if (c.throughLink) {
            ASSERT_EQ(::symlink("shot.png", dir.path("link.png").c_str()), 0);
        }
        const std::string typed = c.throughLink ? dir.path("link.png") : fifo;
        // Exit code 0 means EFCreateError naming the typed path, 2 means a different message, 1
        // means no error.
        const int code = exitCodeInChild([&] {
            try {
                writeFileReplacing(typed, writes(kNew));
            } catch (const EFCreateError& e) {
                return std::string(e.what()) == "Impossible de créer le fichier " + typed ? 0 : 2;
            }
            return 1;
        });
        EXPECT_EQ(code, 0) << "-1: the save waited on the pipe";
        if (reader >= 0) {
            char byte;
            // The reader must get no byte: read returns 0 or -1 with nothing available.
            EXPECT_LE(::read(reader, &byte, 1), 0);
            ::close(reader);
        }
        struct stat st {};
        // lstat checks that the fifo itself is still there and was not replaced by a regular file.
        ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}

TEST(FileWriterSafety, EveryNameUpTo255BytesSaves_NewOrReplacing)
{
    // é takes two bytes in UTF-8, so the name is 250 + 5 bytes.
    std::string utf8;  // 125 two-byte characters, then "x.png": 255 bytes
    for (int i = 0; i < 125; ++i) utf8 += "é";
    utf8 += "x.png";
    // 251 + 4 = 255 bytes, the UTF-8 name, and a one-character name.
    const std::string names[] = {std::string(251, 'a') + ".png", utf8, std::string(1, 'b') + ".png"};
    for (TemporaryKind kind : kKinds) {
        for (const std::string& name : names) {
            for (bool replacing : {false, true}) {
                SCOPED_TRACE(std::string(kindName(kind)) + ", " + std::to_string(name.size()) + " bytes" +
                             (replacing ? ", replacing" : ", new"));
                ScratchFolder dir;
                if (replacing) writeFile(dir.path(name), kOld);
                writeFileReplacing(dir.path(name), writes(kNew), kind);
                EXPECT_EQ(readFile(dir.path(name)), kNew);
                EXPECT_EQ(dir.names(), std::vector<std::string>{name});
            }
        }
    }
}

TEST(FileWriterSafety, NameOver255Bytes_IsACreateErrorBeforeAnyByteIsProduced)
{
    std::string utf8;
    for (int i = 0; i < 128; ++i) utf8 += "é";
    // Each name is 256 bytes: 256 'a', 252 + 4, and 128 two-byte characters.
    for (const std::string& name : {std::string(256, 'a'), std::string(252, 'a') + ".png", utf8}) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        ScratchFolder dir;
        bool produced = false;
        try {
            // The producer must not be called when the name is refused.
            writeFileReplacing(dir.path(name), [&](ByteSink&) { produced = true; });
            ADD_FAILURE() << "no error";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), "Impossible de créer le fichier " + dir.path(name));
        }
        EXPECT_FALSE(produced);
        EXPECT_TRUE(dir.names().empty());
    }
}
