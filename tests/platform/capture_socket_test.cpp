// The capture socket: its words and one-line protocol, the listener on Qt's loop
// with real local sockets in a private folder, peers that send garbage or nothing
// or belong to another user, and the client's answers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <linux/sockios.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/capture_command/qt/capture_listener.h"
#include "app/capture_client.h"
#include "platform/capture_command/protocol.h"
#include "platform/capture_command/server_socket.h"
#include "platform/user_directory.h"

namespace pixalune {
namespace {

namespace fs = std::filesystem;
using Outcome = CaptureAnswer::Outcome;

// "nobody": a user other than the one the tests run as.
constexpr uid_t kOtherUid = 65534;

// Runs Qt's event loop in slices of at most 10 ms until `condition` holds. It returns false once
// more than `timeoutMs` has passed. The condition is checked before each slice, so one that
// already holds returns at once without pumping. The listener lives on this loop, so a test that
// waited any other way would stall it.
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // Keeps the old value only when the variable was set. setenv's last argument 1 overwrites any
    // current value.
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        // Restores the old value or unsets the variable, so one that was absent before the test is
        // absent again after it.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name passed in must outlive this object; string literals
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

// A connected socket driven by hand, to send what no well-behaved client sends.
class RawPeer {
public:
    // The path is truncated to the size of `sun_path` less one. The zeroed address keeps a
    // terminating NUL. A failed connect is only recorded; the descriptor stays open until close().
    explicit RawPeer(const std::string& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        path.copy(a.sun_path, sizeof a.sun_path - 1);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawPeer() { close(); }
    bool connected() const { return connected_; }
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. The assertion requires
    // the whole buffer to go out in one call.
    void send(const std::string& bytes) { ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
    void close()
    {
        // Safe to call twice: after the first call `fd_` is −1 and nothing is closed again.
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Bytes sent that the other end has not read yet.
    int unread() const
    {
        // SIOCOUTQ reports the bytes still in this socket's send queue. If the ioctl fails, `n`
        // stays 0.
        int n = 0;
        ::ioctl(fd_, SIOCOUTQ, &n);
        return n;
    }
    // Everything the other end sends until it closes, read while the loop runs.
    std::optional<std::string> replyUntilClosed(int timeoutMs = 10000)
    {
        std::string got;
        bool closed = false;
        const bool done = pumpUntil(
            [&] {
                // A zero poll timeout keeps each check from blocking the loop that the listener
                // needs to answer.
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 0) <= 0) return false;
                char buffer[512];
                const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
                // End of stream (n == 0) or a real error ends the wait. EAGAIN means no data yet,
                // so pumping goes on.
                closed = n == 0 || (n < 0 && errno != EAGAIN);
                return closed;
            },
            timeoutMs);
        // On timeout, whatever was received so far is dropped and nullopt is returned.
        if (!done) return std::nullopt;
        return got;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// Each test gets its own fresh folder under /tmp, made by mkdtemp (mode 0700), with the socket
// path inside it. `ran` records every command the runner receives, in order.
class CaptureSocketTest : public ::testing::Test {
protected:
    fs::path dir;
    std::string path;
    std::vector<CaptureCommand> ran;
    // What the runner does, besides recording the command; by default nothing.
    std::function<void(CaptureCommand, const CaptureListener::Answer&)> onRun;
    std::unique_ptr<CaptureListener> listener;

    void SetUp() override
    {
        char pattern[] = "/tmp/pixalune-socket-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        path = (dir / "pixalune-capture.socket").string();
    }

    void TearDown() override
    {
        // The listener is destroyed before the folder is removed, so it stops while its socket
        // file still exists.
        listener.reset();
        fs::remove_all(dir);
    }

    // `requestTimeoutMs` bounds how long a peer may take to send a complete request.
    void listen(int requestTimeoutMs = 300)
    {
        std::string error;
        listener = CaptureListener::start(
            path,
            [this](CaptureCommand c, const CaptureListener::Answer& answer) {
                ran.push_back(c);
                if (onRun) onRun(c, answer);
            },
            error, requestTimeoutMs);
        ASSERT_TRUE(listener) << error;
    }

    // Asks from another thread while this one runs the listener's loop.
    CaptureAnswer ask(CaptureCommand command, int connectMs = 2000, int replyMs = 10000)
    {
        auto future = std::async(std::launch::async, [=, this] { return askRunningCopy(path, command, connectMs, replyMs); });
        EXPECT_TRUE(pumpUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                              connectMs + replyMs + 5000));
        // If the pumping timed out, get() still waits for the client thread to finish.
        return future.get();
    }
};

// ---- words, request lines, reply lines ---------------------------------------------

TEST(CaptureWords, EachCommandHasOneWord_AndOnlyThoseWordsAreKnown)
{
    // Each capture command must survive the round trip from word to command.
    for (CaptureCommand c : {CaptureCommand::Screen, CaptureCommand::Window, CaptureCommand::Selection})
        EXPECT_EQ(captureCommandFromWord(captureCommandWord(c)), c);
    EXPECT_EQ(captureCommandWord(CaptureCommand::Screen), "screen");
    EXPECT_EQ(captureCommandWord(CaptureCommand::Window), "window");
    EXPECT_EQ(captureCommandWord(CaptureCommand::Selection), "selection");
    // Matching is exact: case, surrounding spaces, a missing letter or an extra letter all fail.
    for (const char* word : {"", "Screen", "screen ", " screen", "video", "scree", "selections"})
        EXPECT_EQ(captureCommandFromWord(word), std::nullopt) << word;
    EXPECT_EQ(captureRequestLine(CaptureCommand::Selection), "capture selection\n");
    // Showing the window is no capture: the command line has no word for it.
    EXPECT_EQ(captureCommandWord(CaptureCommand::ShowWindow), "");
    EXPECT_EQ(captureCommandFromWord("show"), std::nullopt);
    EXPECT_EQ(captureRequestLine(CaptureCommand::ShowWindow), "show\n");
}

TEST(CaptureRequestReader, ReadsOneLineInPiecesOfAnySize_AndRefusesWhatIsNotARequest)
{
    using State = CaptureRequestReader::State;
    // `command` defaults to Screen and is only checked for Complete cases.
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        State state;
        CaptureCommand command = CaptureCommand::Screen;
    };
    const Case cases[] = {
        {"whole line", {"capture screen\n"}, State::Complete, CaptureCommand::Screen},
        {"in pieces", {"cap", "ture win", "dow", "\n"}, State::Complete, CaptureCommand::Window},
        {"byte after the line ignored", {"capture selection\nxyz"}, State::Complete, CaptureCommand::Selection},
        {"show the window", {"sh", "ow\n"}, State::Complete, CaptureCommand::ShowWindow},
        {"show as a capture", {"capture show\n"}, State::Invalid},
        {"show with more", {"show window\n"}, State::Invalid},
        {"no newline yet", {"capture screen"}, State::Incomplete},
        {"nothing", {""}, State::Incomplete},
        {"unknown word", {"capture video\n"}, State::Invalid},
        {"upper case", {"CAPTURE screen\n"}, State::Invalid},
        {"carriage return", {"capture screen\r\n"}, State::Invalid},
        {"empty line", {"\n"}, State::Invalid},
        {"binary", {std::string("\0\xff\x01garbage\n", 12)}, State::Invalid},
        {"too long without newline", {std::string(kMaxLineLength + 1, 'a')}, State::Invalid},
        {"too long over pieces", {std::string(200, 'a'), std::string(200, 'a')}, State::Invalid},
        {"longest line refused", {"capture " + std::string(kMaxLineLength - 8, 's') + "\n"}, State::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureRequestReader reader;
        State state = State::Incomplete;
        // The state after the last piece is what counts. "nothing" feeds an empty piece and stays
        // Incomplete.
        for (const std::string& piece : c.pieces) state = reader.feed(piece);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(reader.state(), c.state);
        if (c.state == State::Complete) {
            EXPECT_EQ(reader.command(), c.command);
        }
        if (c.state == State::Invalid) {
            EXPECT_FALSE(reader.problem().empty());
        }
        // Once decided, more bytes change nothing.
        if (c.state != State::Incomplete) {
            // A decided reader keeps its state. Even a valid line fed after it cannot flip Invalid
            // to Complete or change a Complete command.
            EXPECT_EQ(reader.feed("capture window\n"), c.state);
        }
    }
}

TEST(CaptureReplyLines, KeepTheMessageOnOneLineThatFitsTheProtocol)
{
    EXPECT_EQ(doneReplyLine(), "done\n");
    EXPECT_EQ(refusedReplyLine(), "refused\n");
    // Carriage return and line feed each become a space, and a tab becomes one space, so the
    // message stays on its single line.
    EXPECT_EQ(failedReplyLine("Impossible de créer le fichier a\r\nb"), "failed Impossible de créer le fichier a  b\n");
    EXPECT_EQ(errorReplyLine("x\ty"), "error x y\n");
    // A long message is cut, never inside a character: every "é" is two bytes.
    for (std::size_t prefix = 0; prefix < 4; ++prefix) {
        std::string message(prefix, 'a');
        for (int i = 0; i < 300; ++i) message += "é";
        const std::string line = failedReplyLine(message);
        SCOPED_TRACE(prefix);
        EXPECT_LE(line.size(), kMaxLineLength);
        EXPECT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1);
        // The accent bytes are the line less its newline, the 7 bytes of "failed " and the prefix.
        // An even count means no character was split: a 250-byte line with prefix 2 leaves 240
        // bytes, which is 120 whole characters.
        const std::size_t accents = line.size() - 1 - 7 - prefix;
        EXPECT_EQ(accents % 2, 0u) << line;
        // More than 200 bytes of accents kept shows the cut falls near the limit, not far before
        // it.
        EXPECT_GT(accents, 200u);
    }
}

TEST(CaptureAnswerText, IsOneLineForEveryOutcome_AndNamesThePathWhenNoneRuns)
{
    // For every outcome other than Done, the text is non-empty, has no newline and names the
    // command-line option for the command asked.
    for (Outcome o : {Outcome::NotRunning, Outcome::Unreachable, Outcome::Refused, Outcome::Failed,
                      Outcome::Rejected, Outcome::NoAnswer, Outcome::Unexpected}) {
        const std::string text = describeAnswer({o, "detail", "/run/user/7/pixalune-capture.socket"}, CaptureCommand::Window);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        EXPECT_NE(text.find("--capture window"), std::string::npos) << text;
    }
    const std::string none = describeAnswer({Outcome::NotRunning, "No such file or directory", "/run/user/7/p.socket"},
                                            CaptureCommand::Screen);
    EXPECT_EQ(none.rfind("Pixalune is not running", 0), 0u) << none;
    EXPECT_NE(none.find("/run/user/7/p.socket"), std::string::npos);
    // Done has nothing to report, so its text is empty.
    EXPECT_EQ(describeAnswer({Outcome::Done, "", ""}, CaptureCommand::Screen), "");
}

// ---- the socket beside the lock -------------------------------------------------------

TEST_F(CaptureSocketTest, SocketPath_IsInTheUsersPrivateDirectory_BesideTheLock)
{
    // With XDG_RUNTIME_DIR set to the test folder, the socket path is built inside it.
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.string());
    EXPECT_EQ(userPrivateDirectory(), dir.string());
    EXPECT_EQ(captureSocketPath(), path);
    EXPECT_EQ(captureSocketPath(dir.string()), path);
    // No lock held, no place to listen: not the current folder, not the root.
    EXPECT_EQ(captureSocketPath(std::string()), "");
}

// Mode 0755 still listens, since others may read the folder but not write to it. Any group or
// other write bit refuses, with or without the sticky bit.
TEST_F(CaptureSocketTest, Listen_OnlyInAFolderNoOtherUserCanWriteTo)
{
    struct Case {
        const char* name;
        mode_t mode;
        bool othersFolder;
        bool listens;
    };
    const Case cases[] = {
        {"private", 0700, false, true},
        {"readable by all", 0755, false, true},
        {"open to its group", 0770, false, false},
        {"open to all", 0777, false, false},
        {"shared, with the sticky bit", 01777, false, false},
        {"another user's private folder", 0700, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.othersFolder && ::geteuid() != 0) continue;  // a folder of someone else's needs root
        // Changing the owner to another user needs root, which is why that case is skipped for
        // other users.
        ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(dir.c_str(), c.othersFolder ? kOtherUid : ::geteuid(), static_cast<gid_t>(-1)), 0);
        std::string error;
        auto server = CaptureSocketServer::listen(path, error);
        EXPECT_EQ(server != nullptr, c.listens) << error;
        // On refusal, the error names the folder and nothing is left behind in it.
        if (!c.listens) {
            EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
            EXPECT_TRUE(fs::is_empty(dir));
        }
        server.reset();
        // Owner and mode are restored so that the next case and TearDown start from a private
        // folder.
        ASSERT_EQ(::chown(dir.c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
    }
}

TEST_F(CaptureSocketTest, Listen_MakesASocketOfMode0600_AndRemovesItWhenItEnds)
{
    listen();
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Masking with 07777 keeps the permission and special bits and drops the file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    listener.reset();
    // symlink_status does not follow links, so any entry left at the path, even a link, would fail
    // this check.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
}

TEST_F(CaptureSocketTest, Listen_ReplacesASocketLeftByACopyThatDied_ButNotAnotherFile)
{
    {
        // A copy that died: its socket file stays, nothing listens on it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Binding, listening and closing leaves a socket file behind with no one listening on it.
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        path.copy(a.sun_path, sizeof a.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(fd, 1), 0);
        ::close(fd);
    }
    ASSERT_TRUE(fs::is_socket(path));
    // With nothing listening, connecting fails, so the client reports NotRunning; the short
    // timeouts keep the test quick.
    EXPECT_EQ(ask(CaptureCommand::Screen, 500, 500).outcome, Outcome::NotRunning);
    listen();
    EXPECT_EQ(ask(CaptureCommand::Screen).outcome, Outcome::Done);
    listener.reset();

    // A regular file at the path is not replaced: listen fails, says so, and the file stays.
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    std::string error;
    EXPECT_EQ(CaptureSocketServer::listen(path, error), nullptr);
    EXPECT_NE(error.find("not a socket"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_regular_file(path));
}

TEST_F(CaptureSocketTest, Listen_TooLongAPath_SaysSo)
{
    std::string error;
    // A 120-character name pushes the path past what `sun_path` can hold, so listening fails
    // before anything is created.
    EXPECT_EQ(CaptureSocketServer::listen(dir.string() + "/" + std::string(120, 'p'), error), nullptr);
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
}

// ---- requests through the listener ----------------------------------------------------

TEST_F(CaptureSocketTest, EachCommand_RunsOnce_AndTheClientLearnsItIsDone)
{
    listen();
    for (CaptureCommand c : {CaptureCommand::Screen, CaptureCommand::Window, CaptureCommand::Selection}) {
        SCOPED_TRACE(std::string(captureCommandWord(c)));
        ran.clear();
        EXPECT_EQ(ask(c).outcome, Outcome::Done);
        // Each command must have run exactly once, and before the client heard "done".
        EXPECT_EQ(ran, std::vector<CaptureCommand>{c});
    }
}

TEST_F(CaptureSocketTest, TheReply_ComesOnlyOnceTheCommandIsDone)
{
    listen();
    // Atomic, because the client thread sets it while the runner reads it on this thread.
    std::atomic<bool> clientDone{false};
    std::optional<bool> clientDoneWhileRunning;
    // The runner pumps the loop for 200 ms and then records whether the client had already
    // finished. False proves that the reply waits for the runner to return.
    onRun = [&](CaptureCommand, const CaptureListener::Answer&) {
        // A command that takes a while, running the loop meanwhile as a capture does.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        clientDoneWhileRunning = clientDone.load();
    };
    auto future = std::async(std::launch::async, [&] {
        const CaptureAnswer a = askRunningCopy(path, CaptureCommand::Screen, 2000, 10000);
        clientDone = true;
        return a.outcome;
    });
    ASSERT_TRUE(pumpUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(clientDoneWhileRunning, false);
    EXPECT_EQ(future.get(), Outcome::Done);
}

// The runner answers twice; only the first message reaches the client, as a Failed outcome.
TEST_F(CaptureSocketTest, AFailure_IsAnsweredWithItsMessage_OnceOnly)
{
    listen();
    onRun = [](CaptureCommand, const CaptureListener::Answer& answer) {
        answer("Impossible de créer le fichier /x/y.bmp");
        answer("a second answer is not sent");
    };
    const CaptureAnswer a = ask(CaptureCommand::Screen);
    EXPECT_EQ(a.outcome, Outcome::Failed);
    EXPECT_EQ(a.detail, "Impossible de créer le fichier /x/y.bmp");
}

TEST_F(CaptureSocketTest, ARequestArrivingWhileAnotherRuns_RunsAtOnce_AndIsAnsweredBeforeTheFirstEnds)
{
    listen();
    std::unique_ptr<RawPeer> second;
    std::optional<std::string> secondReplyDuringFirst;
    std::vector<std::size_t> ranDuringFirst;
    onRun = [&](CaptureCommand c, const CaptureListener::Answer&) {
        // Only the first command, Screen, opens the second connection, so the nested Window run
        // does not repeat it.
        if (c != CaptureCommand::Screen) return;
        // A nested loop, as an error box or a dialog runs one, reads the second
        // request: it must not wait for the box to close.
        second = std::make_unique<RawPeer>(path);
        ASSERT_TRUE(second->connected());
        second->send("capture window\n");
        // replyUntilClosed pumps the loop from inside the runner, the way a dialog's nested loop
        // would. The second request must be served here and not queued behind the first.
        secondReplyDuringFirst = second->replyUntilClosed();
        ranDuringFirst.push_back(ran.size());
    };
    EXPECT_EQ(ask(CaptureCommand::Screen).outcome, Outcome::Done);
    ASSERT_TRUE(second);
    EXPECT_EQ(secondReplyDuringFirst, std::optional<std::string>("done\n"));
    // `ran` held 2 entries while the first runner was still inside: Screen, then Window.
    EXPECT_EQ(ranDuringFirst, std::vector<std::size_t>{2});
    EXPECT_EQ(ran, (std::vector<CaptureCommand>{CaptureCommand::Screen, CaptureCommand::Window}));
}

TEST_F(CaptureSocketTest, GarbageOrAnUnknownWord_GetsAnErrorLine_AndTheListenerGoesOn)
{
    listen();
    struct Case {
        const char* name;
        std::string bytes;
        const char* reply;
    };
    // The flood sends 60000 bytes with no newline, which is longer than any request line may be.
    const Case cases[] = {
        {"binary", std::string("\0\x01\xfe\xff garbage\n", 13), "error unknown request\n"},
        {"unknown word", "capture video\n", "error unknown capture; expected screen, window or selection\n"},
        {"flood", std::string(60000, 'x'), "error request too long\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer peer(path);
        ASSERT_TRUE(peer.connected());
        peer.send(c.bytes);
        EXPECT_EQ(peer.replyUntilClosed(), c.reply);
        // After each bad peer, a proper request still succeeds, showing the listener kept going.
        EXPECT_EQ(ask(CaptureCommand::Screen).outcome, Outcome::Done);
    }
    // Only the three good requests ran; no garbage produced a command.
    EXPECT_EQ(ran, std::vector<CaptureCommand>(3, CaptureCommand::Screen));
}

TEST_F(CaptureSocketTest, APeerThatSaysNothing_IsLetGoInBoundedTime_AndBlocksNoOne)
{
    // The listener gets 300 ms to receive a complete request. One peer sends nothing and another
    // sends half a line.
    listen(300);
    RawPeer silent(path);
    ASSERT_TRUE(silent.connected());
    RawPeer partial(path);
    ASSERT_TRUE(partial.connected());
    partial.send("capture scr");
    // Another client is served while those two wait.
    EXPECT_EQ(ask(CaptureCommand::Window).outcome, Outcome::Done);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(silent.replyUntilClosed(5000), "error no complete request in time\n");
    EXPECT_EQ(partial.replyUntilClosed(5000), "error no complete request in time\n");
    // Both waiting peers are dropped well within 5 seconds of the served request.
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(ran, std::vector<CaptureCommand>{CaptureCommand::Window});
}

TEST_F(CaptureSocketTest, APeerThatLeavesHalfWay_ChangesNothing)
{
    listen();
    {
        RawPeer peer(path);
        ASSERT_TRUE(peer.connected());
        peer.send("capture sel");
    }
    {
        RawPeer peer(path);  // connects and leaves at once
        ASSERT_TRUE(peer.connected());
    }
    {
        // Leaves right after a whole request: the command still runs, the reply is lost.
        RawPeer peer(path);
        ASSERT_TRUE(peer.connected());
        peer.send("capture selection\n");
        // Waits until the listener has read every byte, so the request is complete on its side
        // before this peer leaves.
        ASSERT_TRUE(pumpUntil([&] { return peer.unread() == 0; }));
    }
    EXPECT_EQ(ask(CaptureCommand::Screen).outcome, Outcome::Done);
    // Both the orphaned Selection and the later Screen must run, in that order. The half request
    // and the empty peer run nothing.
    ASSERT_TRUE(pumpUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<CaptureCommand>{CaptureCommand::Selection, CaptureCommand::Screen}));
}

// ---- peers of another user --------------------------------------------------------------

struct OtherUserResult {
    // 0 means the connect succeeded; otherwise it holds the errno from connect.
    int connectErrno = 0;
    std::string reply;
};

// Connects from a child process whose effective user is another one. With
// `passFileMode`, its file-system user stays root, so that the socket file's mode
// lets it in and only the server's own check can stop it.
OtherUserResult connectAsOtherUser(const std::string& path, bool passFileMode)
{
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        // Only system calls from here on: the parent may have other threads.
        if (::seteuid(kOtherUid) != 0) ::_exit(20);
        if (passFileMode) {
            ::setfsuid(0);
            // setfsuid returns the previous file-system user, so a second call returning 0
            // confirms the first one took effect.
            if (::setfsuid(0) != 0) ::_exit(21);
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        path.copy(a.sun_path, sizeof a.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            const int e = errno;
            (void)!::write(out[1], &e, sizeof e);
            ::_exit(0);
        }
        const int none = 0;
        (void)!::write(out[1], &none, sizeof none);
        (void)!::send(fd, "capture screen\n", 15, MSG_NOSIGNAL);
        char buffer[64];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // The child waits at most 5 seconds for each piece of the reply.
            if (::poll(&p, 1, 5000) <= 0) ::_exit(22);
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) ::_exit(0);
            (void)!::write(out[1], buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(out[1]);
    int status = -1;
    EXPECT_TRUE(pumpUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    // Any exit other than 0 means the child could not switch users or never got its reply.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    OtherUserResult result;
    std::string all;
    char buffer[64];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) all.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    // With fewer than an int's bytes, the result keeps its defaults: errno 0 and an empty reply.
    if (all.size() >= sizeof(int)) {
        std::memcpy(&result.connectErrno, all.data(), sizeof(int));
        result.reply = all.substr(sizeof(int));
    }
    return result;
}

TEST_F(CaptureSocketTest, APeerOfAnotherUser_IsRefusedUnread_AndNothingRuns)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    listen();
    // The socket's mode stops it first.
    EXPECT_EQ(connectAsOtherUser(path, false).connectErrno, EACCES);
    // Past the mode, the server's own check of the peer's user.
    const OtherUserResult r = connectAsOtherUser(path, true);
    EXPECT_EQ(r.connectErrno, 0);
    // Once past the mode, the server reads nothing, answers "refused" and runs no command.
    EXPECT_EQ(r.reply, "refused\n");
    EXPECT_TRUE(ran.empty());
    // The listener goes on for its own user.
    EXPECT_EQ(ask(CaptureCommand::Selection).outcome, Outcome::Done);
    EXPECT_EQ(ran, std::vector<CaptureCommand>{CaptureCommand::Selection});
}

// ---- the client alone ------------------------------------------------------------------

TEST_F(CaptureSocketTest, Client_WithNoRunningCopy_SaysSoOnOneLineAndFails)
{
    // Both a path with nothing at it and an empty path give NotRunning.
    EXPECT_EQ(askRunningCopy(path, CaptureCommand::Screen, 500, 500).outcome, Outcome::NotRunning);
    EXPECT_EQ(askRunningCopy("", CaptureCommand::Screen, 500, 500).outcome, Outcome::NotRunning);
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.string());
    ::testing::internal::CaptureStderr();
    // The client exits with status 1. It writes a single line to stderr that starts with
    // "pixalune: " and names the socket path.
    const int status = runCaptureClient(CaptureCommand::Screen);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.rfind("pixalune: Pixalune is not running", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_NE(err.find(path), std::string::npos) << err;
}

TEST_F(CaptureSocketTest, Client_OfACopyThatNeverAnswers_GivesUpInBoundedTime)
{
    std::string error;
    // The server listens but never accepts, so the connect lands in the backlog and no reply ever
    // comes.
    auto mute = CaptureSocketServer::listen(path, error);  // listens, never accepts
    ASSERT_TRUE(mute) << error;
    const auto start = std::chrono::steady_clock::now();
    const CaptureAnswer a = askRunningCopy(path, CaptureCommand::Screen, 300, 300);
    EXPECT_EQ(a.outcome, Outcome::NoAnswer);
    // With 300 ms allowed for connecting and replying, the client must give up with NoAnswer in
    // well under 3 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(CaptureSocketTest, Client_ReadsEveryReplyTheProtocolHas)
{
    std::string error;
    auto server = CaptureSocketServer::listen(path, error);
    ASSERT_TRUE(server) << error;
    struct Case {
        std::string reply;
        Outcome outcome;
        std::string detail;
    };
    const Case cases[] = {
        {"done\n", Outcome::Done, ""},
        {"refused\n", Outcome::Refused, ""},
        {"failed Erreur d'écriture\n", Outcome::Failed, "Erreur d'écriture"},
        {"error unknown request\n", Outcome::Rejected, "unknown request"},
        {"bonjour\n", Outcome::Unexpected, "bonjour"},
        {"done", Outcome::NoAnswer, "closed"},  // closed before the newline
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The client runs on its own thread while this thread plays the server by hand for one
        // reply per case.
        auto future = std::async(std::launch::async, [this] { return askRunningCopy(path, CaptureCommand::Window, 2000, 5000); });
        int peer = -1;
        bool sameUser = false;
        // accept is retried while pumping until a peer arrives. The peer, run from this same
        // process, must be seen as the same user.
        ASSERT_TRUE(pumpUntil([&] { return (peer = server->accept(sameUser)) >= 0; }));
        EXPECT_TRUE(sameUser);
        CaptureRequestReader reader;
        ASSERT_TRUE(pumpUntil([&] {
            char buffer[64];
            const ssize_t n = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
            // Bytes are fed to the reader until it decides. A recv with nothing to read yet
            // returns −1 and pumping continues.
            return n > 0 && reader.feed(std::string_view(buffer, static_cast<std::size_t>(n))) !=
                                CaptureRequestReader::State::Incomplete;
        }));
        EXPECT_EQ(reader.command(), CaptureCommand::Window);
        // The scripted reply is sent and the connection closed, so the last case, "done" without a
        // newline, reads as NoAnswer with the detail "closed".
        EXPECT_TRUE(sendReplyLine(peer, c.reply));
        ::close(peer);
        const CaptureAnswer a = future.get();
        EXPECT_EQ(a.outcome, c.outcome);
        EXPECT_EQ(a.detail, c.detail);
    }
}

}  // namespace
}  // namespace pixalune
