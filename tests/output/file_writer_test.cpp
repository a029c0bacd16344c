/*
 * Tests writeFileReplacing, which takes a target path, a producer that writes through a ByteSink,
 * and a TemporaryKind, together with FileSink over a raw descriptor. The tests check only the end
 * state. Produced bytes arrive whole and no temporary stays. New files follow the umask and
 * replaced files keep their mode. A failed producer leaves an existing file untouched. Links are
 * written through and stay links. Unusable targets raise EFCreateError before the producer runs.
 * Full devices and the file size limit raise EWriteError.
 */
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "errors/errors.h"
#include "output/file_writer.h"
#include "output/file_writer_test_support.h"
#include "output/write_target.h"

using namespace pixalune;
using namespace pixalune::testing_support;

namespace {

const std::vector<std::uint8_t> kOld = {'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'};
// Unnamed temporary files, and the named ones of file systems that have none.
const TemporaryKind kKinds[] = {TemporaryKind::Unnamed, TemporaryKind::NamedOnly};

auto writes(std::vector<std::uint8_t> bytes)
{
    return [bytes](ByteSink& sink) { sink.write(bytes.data(), bytes.size()); };
}

// stat follows links, so a link reports its target's mode.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

}  // namespace

TEST(FileWriter, CreatesNewFileWithEveryProducedByte_AndLeavesNoTemporary)
{
    ScratchFolder dir;
    std::vector<std::uint8_t> big(3 * 1024 * 1024 + 17);
    // The pattern varies with i and i >> 9, so a misplaced or repeated block would show.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));
    writeFileReplacing(dir.path("new.bin"), [&](ByteSink& sink) {
        sink.write(big.data(), 5);                 // small writes are gathered
        sink.write(big.data() + 5, big.size() - 5);  // a large one goes through
    });
    EXPECT_EQ(readFile(dir.path("new.bin")), big);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"new.bin"});
}

TEST(FileWriter, NewFileGetsTheUsualModeReducedByTheUmask)
{
    for (TemporaryKind kind : kKinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        ScratchFolder dir;
        // 0666 minus 027 gives 0640. The old mask is restored before the check.
        const mode_t old = ::umask(027);
        writeFileReplacing(dir.path("a.bin"), writes({1, 2, 3}), kind);
        ::umask(old);
        EXPECT_EQ(modeOf(dir.path("a.bin")), 0640u);
    }
}

TEST(FileWriter, ReplacedFileKeepsItsPermissionBits)
{
    for (TemporaryKind kind : kKinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        ScratchFolder dir;
        writeFile(dir.path("a.bin"), kOld);
        // 0604 differs from any default, so keeping it shows it was copied from the old file.
        ASSERT_EQ(::chmod(dir.path("a.bin").c_str(), 0604), 0);
        writeFileReplacing(dir.path("a.bin"), writes({9, 8, 7}), kind);
        EXPECT_EQ(readFile(dir.path("a.bin")), (std::vector<std::uint8_t>{9, 8, 7}));
        EXPECT_EQ(modeOf(dir.path("a.bin")), 0604u);
    }
}

TEST(FileWriter, ExistingFileSurvivesFailedReplacementByteForByte)
{
    struct Case {
        const char* name;
        std::function<void(ByteSink&)> produce;
    };
    const Case cases[] = {
        {"write error after some bytes", [](ByteSink& s) { s.write("new", 3); throw EWriteError(); }},
        {"write error after a large write",
         [](ByteSink& s) { std::vector<std::uint8_t> v(1 << 20, 0xAB); s.write(v.data(), v.size()); throw EWriteError(); }},
        {"any other exception", [](ByteSink& s) { s.write("x", 1); throw std::runtime_error("encoder failed"); }},
    };
    for (TemporaryKind kind : kKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(static_cast<int>(kind));
            ScratchFolder dir;
            writeFile(dir.path("keep.bmp"), kOld);
            // Any exception, not only EWriteError, must leave the old file and no temporary.
            EXPECT_ANY_THROW(writeFileReplacing(dir.path("keep.bmp"), c.produce, kind));
            EXPECT_EQ(readFile(dir.path("keep.bmp")), kOld);
            EXPECT_EQ(dir.names(), std::vector<std::string>{"keep.bmp"});
        }
    }
}

TEST(FileWriter, FailedFirstWriteLeavesNoFileBehind)
{
    for (TemporaryKind kind : kKinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        ScratchFolder dir;
        // A producer that fails before writing must not leave an empty file behind.
        EXPECT_THROW(writeFileReplacing(dir.path("none.png"), [](ByteSink&) { throw EWriteError(); }, kind),
                     EWriteError);
        EXPECT_TRUE(dir.names().empty());
    }
}

TEST(FileWriter, PathWhoseParentIsARegularFile_IsACreateErrorNamingThePath)
{
    ScratchFolder dir;
    writeFile(dir.path("plain"), kOld);
    const std::string path = dir.path("plain") + "/shot.bmp";
    bool produced = false;
    try {
        // Creation fails under a regular file, so the producer is never called and the file is
        // untouched.
        writeFileReplacing(path, [&](ByteSink&) { produced = true; });
        FAIL() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Impossible de créer le fichier " + path);
    }
    EXPECT_FALSE(produced);
    EXPECT_EQ(readFile(dir.path("plain")), kOld);
}

TEST(FileWriter, PathThatIsAFolder_IsACreateError)
{
    ScratchFolder dir;
    std::filesystem::create_directory(dir.path("sub"));
    // The folder stays a folder after the refusal.
    EXPECT_THROW(writeFileReplacing(dir.path("sub"), writes({1})), EFCreateError);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("sub")));
}

TEST(FileWriter, SymbolicLinkIsWrittenThroughToItsTarget_AndStaysALink)
{
    struct Case {
        const char* name;
        std::string linkText;      // as stored in the link
        std::string targetName;    // relative to the scratch folder
    };
    const Case cases[] = {
        {"relative link", "real.jpg", "real.jpg"},
        {"link into a sub-folder", "sub/real.jpg", "sub/real.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        std::filesystem::create_directory(dir.path("sub"));
        writeFile(dir.path(c.targetName), kOld);
        ASSERT_EQ(::symlink(c.linkText.c_str(), dir.path("link.jpg").c_str()), 0);
        writeFileReplacing(dir.path("link.jpg"), writes({4, 5, 6}));
        // The link is kept; only the file it names gets the new bytes.
        EXPECT_TRUE(std::filesystem::is_symlink(dir.path("link.jpg")));
        EXPECT_EQ(readFile(dir.path(c.targetName)), (std::vector<std::uint8_t>{4, 5, 6}));
    }
}

TEST(FileWriter, LinkThatLeadsNowhereUsable_IsACreateError_AndCreatesNothing)
{
    struct Case {
        const char* name;
        std::string linkText;
    };
    const Case cases[] = {
        {"dangling link", "later.jpg"},
        {"dangling link into a missing folder", "none/later.jpg"},
        {"link to a folder", "sub"},
        {"link ending in a slash", "sub/"},
        {"loop of links", "link.jpg"},
    };
    // Each case ends with the folder holding only link.jpg and an empty sub: nothing is created at
    // or through the link.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        std::filesystem::create_directory(dir.path("sub"));
        ASSERT_EQ(::symlink(c.linkText.c_str(), dir.path("link.jpg").c_str()), 0);
        bool produced = false;
        try {
            writeFileReplacing(dir.path("link.jpg"), [&](ByteSink&) { produced = true; });
            ADD_FAILURE() << "no error";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), "Impossible de créer le fichier " + dir.path("link.jpg"));
        }
        EXPECT_FALSE(produced);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"link.jpg", "sub"}));
        EXPECT_TRUE(std::filesystem::is_empty(dir.path("sub")));
    }
}

TEST(FileWriter, AbsoluteSymbolicLinkChainIsFollowed)
{
    ScratchFolder dir;
    writeFile(dir.path("end.png"), kOld);
    ASSERT_EQ(::symlink(dir.path("end.png").c_str(), dir.path("middle.png").c_str()), 0);
    ASSERT_EQ(::symlink("middle.png", dir.path("first.png").c_str()), 0);
    // first.png leads to middle.png by a relative link, then to end.png by an absolute one.
    // resolveWriteTarget reports the end of the chain as existing.
    const WriteTarget target = resolveWriteTarget(dir.path("first.png"));
    EXPECT_EQ(target.path, dir.path("end.png"));
    EXPECT_TRUE(target.exists);
    writeFileReplacing(dir.path("first.png"), writes({7}));
    EXPECT_EQ(readFile(dir.path("end.png")), std::vector<std::uint8_t>{7});
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("middle.png")));
}

TEST(FileSink, FullDiskIsAWriteError_NeverASilentShortWrite)
{
    // Writes to /dev/full fail for lack of space.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        FileSink small(fd);
        // Three bytes sit in the default buffer, so the error shows only at flush.
        small.write("abc", 3);  // only gathered so far
        EXPECT_THROW(small.flush(), EWriteError);
    }
    {
        // With 16 as the second argument, a 100-byte write fails in write itself.
        FileSink large(fd, 16);
        std::vector<std::uint8_t> v(100, 1);
        EXPECT_THROW(large.write(v.data(), v.size()), EWriteError);
    }
    ::close(fd);
}

TEST(FileWriter, DeviceIsWrittenInPlace_NeverReplacedByAFile)
{
    // /dev/null stays a character device after the save; writing to /dev/full fails as a write
    // error.
    writeFileReplacing("/dev/null", writes({1, 2, 3}));
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_THROW(writeFileReplacing("/dev/full", writes({1, 2, 3})), EWriteError);
}

namespace {

// Lowers the file size limit for the scope: writes past it stop short, then fail.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored, so writes past the limit return short or fail instead of killing the
    // process. Only the soft limit is lowered.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = old_;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    // The old limit is restored before the signal handler.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

}  // namespace

TEST(FileSink, GatheredPiecesLandInOrder)
{
    ScratchFolder dir;
    std::vector<std::uint8_t> data(5000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
    std::vector<ByteSpan> pieces;
    // Piece sizes follow n -> n * 3 % 701 + 1: 1, 4, 13, 40, 121, 364, 392 and so on. min trims
    // the last piece to the data left.
    for (std::size_t at = 0, n = 1; at < data.size(); at += n, n = n * 3 % 701 + 1)
        pieces.push_back({data.data() + at, std::min(n, data.size() - at)});
    pieces.insert(pieces.begin() + 3, ByteSpan{data.data(), 0});  // empty pieces are fine
    writeFileReplacing(dir.path("g.bin"), [&](ByteSink& sink) {
        sink.write("ab", 2);
        sink.writeGathered(pieces.data(), pieces.size());
        sink.write("yz", 2);
    });
    // Sized once: g++ 14 warns falsely about a byte pushed past a reallocated insert.
    std::vector<std::uint8_t> expected(2 + data.size() + 2);
    expected[0] = 'a';
    expected[1] = 'b';
    std::copy(data.begin(), data.end(), expected.begin() + 2);
    expected[expected.size() - 2] = 'y';
    expected[expected.size() - 1] = 'z';
    EXPECT_EQ(readFile(dir.path("g.bin")), expected);
}

TEST(FileSink, WriteStoppedShortByTheFileSizeLimitIsAWriteError)
{
    ScratchFolder dir;
    // 40 rows of 3001 bytes make 120040.
    std::vector<std::uint8_t> row(3001, 0x5A);
    std::vector<ByteSpan> rows(40, ByteSpan{row.data(), row.size()});
    for (bool gathered : {true, false}) {
        SCOPED_TRACE(gathered ? "gathered" : "plain");
        const std::string path = dir.path(gathered ? "g.bin" : "p.bin");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        {
            // 16 rows take 48016 bytes, so 50000 ends inside the 17th row.
            FileSizeLimit limit(50000);  // ends inside the 17th row
            FileSink sink(fd, 1024);
            if (gathered) EXPECT_THROW(sink.writeGathered(rows.data(), rows.size()), EWriteError);
            else EXPECT_THROW(sink.write(std::vector<std::uint8_t>(120040, 1).data(), 120040), EWriteError);
            // bytesWritten counts exactly what the file took, and the file size on disk must
            // agree.
            EXPECT_EQ(sink.bytesWritten(), 50000u);
        }
        ::close(fd);
        EXPECT_EQ(std::filesystem::file_size(path), 50000u);
    }
}
