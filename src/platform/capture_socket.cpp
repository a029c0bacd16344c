#include "platform/capture_socket.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/user_directory.h"

namespace pixalune {

namespace {

constexpr std::string_view kRequestVerb = "capture ";
constexpr std::string_view kShowRequest = "show";
constexpr const char* kSocketName = "pixalune-capture.socket";
constexpr int kClientConnectTimeoutMs = 5000;
// A capture on a loaded machine takes seconds; a failure is answered before its error box.
constexpr int kClientReplyTimeoutMs = 60000;

struct WordOf {
    CaptureCommand command;
    std::string_view word;
};
constexpr WordOf kWords[] = {
    {CaptureCommand::Screen, "screen"},
    {CaptureCommand::Window, "window"},
    {CaptureCommand::Selection, "selection"},
};

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool fillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// The folder a path names its file in.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string systemError(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads up to the first newline, within the deadline. False on timeout, on a
// connection closed before the newline, or on a line longer than the protocol allows.
bool readLine(int fd, Clock::time_point deadline, std::string& line, std::string& problem)
{
    line.clear();
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            problem = systemError("poll", errno);
            return false;
        }
        if (ready == 0) {
            problem = "timeout";
            return false;
        }
        char buffer[kMaxLineLength];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n < 0) {
            problem = systemError("recv", errno);
            return false;
        }
        if (n == 0) {
            problem = "closed";
            return false;
        }
        line.append(buffer, static_cast<std::size_t>(n));
        if (const auto end = line.find('\n'); end != std::string::npos) {
            line.resize(end);
            return true;
        }
        if (line.size() >= kMaxLineLength) {
            problem = "too long";
            return false;
        }
    }
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<CaptureCommand> captureCommandFromWord(std::string_view word)
{
    for (const WordOf& w : kWords)
        if (w.word == word) return w.command;
    return std::nullopt;
}

std::string_view captureCommandWord(CaptureCommand command)
{
    for (const WordOf& w : kWords)
        if (w.command == command) return w.word;
    return {};
}

std::string captureSocketPath(const std::string& lockFolder)
{
    return lockFolder.empty() ? std::string() : lockFolder + "/" + kSocketName;
}

std::string captureSocketPath() { return captureSocketPath(userPrivateDirectory()); }

std::string captureRequestLine(CaptureCommand command)
{
    if (command == CaptureCommand::ShowWindow) return std::string(kShowRequest) + "\n";
    return std::string(kRequestVerb) + std::string(captureCommandWord(command)) + "\n";
}

// ---- the request, as the server reads it ------------------------------------------

CaptureRequestReader::State CaptureRequestReader::feed(std::string_view bytes)
{
    if (state_ != State::Incomplete) return state_;
    const std::size_t end = bytes.find('\n');
    const std::string_view taken = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end);
    if (line_.size() + taken.size() + (end == std::string_view::npos ? 0 : 1) > kMaxLineLength) {
        state_ = State::Invalid;
        problem_ = "request too long";
        return state_;
    }
    line_.append(taken);
    if (end != std::string_view::npos) finish(line_);
    return state_;
}

void CaptureRequestReader::finish(std::string_view line)
{
    if (line == kShowRequest) {
        command_ = CaptureCommand::ShowWindow;
        state_ = State::Complete;
        return;
    }
    if (!startsWith(line, kRequestVerb)) {
        state_ = State::Invalid;
        problem_ = "unknown request";
        return;
    }
    const std::optional<CaptureCommand> command = captureCommandFromWord(line.substr(kRequestVerb.size()));
    if (!command) {
        state_ = State::Invalid;
        problem_ = "unknown capture; expected screen, window or selection";
        return;
    }
    command_ = *command;
    state_ = State::Complete;
}

// ---- the server's socket ------------------------------------------------------------

CaptureSocketServer::CaptureSocketServer(int fd, std::string path, unsigned long long inode)
    : fd_(fd), path_(std::move(path)), inode_(inode)
{
}

CaptureSocketServer::~CaptureSocketServer()
{
    ::close(fd_);
    // Only our own socket: a later copy may already have put its own there.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == inode_) ::unlink(path_.c_str());
}

std::unique_ptr<CaptureSocketServer> CaptureSocketServer::listen(const std::string& path, std::string& error)
{
    sockaddr_un address{};
    if (!fillAddress(path, address)) {
        error = path.empty() ? "no private runtime directory" : "socket path too long: " + path;
        return nullptr;
    }
    // Another user who could write to the folder could swap the socket for one of theirs.
    if (const std::string folder = folderOf(path); !isFolderOnlyUserCanWrite(folder, ::geteuid())) {
        error = folder + " is not a folder only this user can write to";
        return nullptr;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error = path + " exists and is not a socket";
            return nullptr;
        }
        // Left by a copy that ended without removing it; we hold the instance lock.
        if (::unlink(path.c_str()) != 0) {
            error = systemError(path.c_str(), errno);
            return nullptr;
        }
    }
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) {
        error = systemError("socket", errno);
        return nullptr;
    }
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = systemError(path.c_str(), errno);
        return nullptr;
    }
    // The folder is private already; the mode keeps the socket so wherever it lives.
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &st) != 0 || ::listen(fd.get(), 16) != 0) {
        error = systemError(path.c_str(), errno);
        ::unlink(path.c_str());
        return nullptr;
    }
    return std::unique_ptr<CaptureSocketServer>(new CaptureSocketServer(fd.release(), path, st.st_ino));
}

int CaptureSocketServer::accept(bool& sameUser)
{
    for (;;) {
        const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (peer < 0 && errno == EINTR) continue;
        if (peer < 0) return -1;
        sameUser = peerIsThisUser(peer);
        return peer;
    }
}

bool peerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    return credentials.uid == ::geteuid();
}

namespace {

std::string replyWithText(std::string_view head, std::string_view text)
{
    std::string line(head);
    for (const char c : text) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    if (line.size() > kMaxLineLength - 1) {
        line.resize(kMaxLineLength - 1);
        // Not in the middle of a UTF-8 sequence: a last sequence cut short goes whole.
        auto byte = [&line](std::size_t i) { return static_cast<unsigned char>(line[i]); };
        std::size_t lead = line.size();
        while (lead > 0 && (byte(lead - 1) & 0xC0) == 0x80) --lead;
        if (lead > 0) {
            --lead;
            const std::size_t length = byte(lead) >= 0xF0 ? 4 : byte(lead) >= 0xE0 ? 3 : byte(lead) >= 0xC0 ? 2 : 1;
            if (line.size() - lead < length) line.resize(lead);
        }
    }
    return line + "\n";
}

}  // namespace

std::string doneReplyLine() { return "done\n"; }
std::string refusedReplyLine() { return "refused\n"; }
std::string failedReplyLine(std::string_view message) { return replyWithText("failed ", message); }
std::string errorReplyLine(std::string_view reason) { return replyWithText("error ", reason); }

bool sendReplyLine(int fd, std::string_view line)
{
    while (!line.empty()) {
        const ssize_t n = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        line.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// ---- the client ----------------------------------------------------------------------

CaptureAnswer askRunningCopy(const std::string& path, CaptureCommand command, int connectTimeoutMs,
                             int replyTimeoutMs)
{
    CaptureAnswer answer;
    answer.path = path;
    auto outcome = [&answer](CaptureAnswer::Outcome o, std::string detail) {
        answer.outcome = o;
        answer.detail = std::move(detail);
        return answer;
    };
    sockaddr_un address{};
    if (path.empty()) return outcome(CaptureAnswer::Outcome::NotRunning, "no private runtime directory");
    if (!fillAddress(path, address)) return outcome(CaptureAnswer::Outcome::Unreachable, "socket path too long");

    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return outcome(CaptureAnswer::Outcome::Unreachable, systemError("socket", errno));
    // A copy too busy to accept makes connect() and send() wait this long at most.
    timeval limit{connectTimeoutMs / 1000, (connectTimeoutMs % 1000) * 1000};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int e = errno;
        if (e == ENOENT || e == ECONNREFUSED) return outcome(CaptureAnswer::Outcome::NotRunning, std::strerror(e));
        if (e == EAGAIN || e == EINPROGRESS || e == ETIMEDOUT) return outcome(CaptureAnswer::Outcome::NoAnswer, "");
        return outcome(CaptureAnswer::Outcome::Unreachable, std::strerror(e));
    }
    const std::string request = captureRequestLine(command);
    std::string_view left = request;
    while (!left.empty()) {
        const ssize_t n = ::send(fd.get(), left.data(), left.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return outcome(CaptureAnswer::Outcome::NoAnswer, "");
        if (n < 0) return outcome(CaptureAnswer::Outcome::NoAnswer, std::strerror(errno));
        left.remove_prefix(static_cast<std::size_t>(n));
    }

    std::string line, problem;
    if (!readLine(fd.get(), Clock::now() + std::chrono::milliseconds(replyTimeoutMs), line, problem))
        return outcome(CaptureAnswer::Outcome::NoAnswer, problem);
    if (line == "done") return outcome(CaptureAnswer::Outcome::Done, "");
    if (line == "refused") return outcome(CaptureAnswer::Outcome::Refused, "");
    if (startsWith(line, "failed ")) return outcome(CaptureAnswer::Outcome::Failed, line.substr(7));
    if (startsWith(line, "error ")) return outcome(CaptureAnswer::Outcome::Rejected, line.substr(6));
    return outcome(CaptureAnswer::Outcome::Unexpected, line);
}

std::string describeAnswer(const CaptureAnswer& answer, CaptureCommand command)
{
    const std::string what = command == CaptureCommand::ShowWindow
                                 ? std::string("the request to show its window")
                                 : "--capture " + std::string(captureCommandWord(command));
    switch (answer.outcome) {
    case CaptureAnswer::Outcome::Done:
        return {};
    case CaptureAnswer::Outcome::NotRunning:
        return "Pixalune is not running; start it, then run " + what + " again (" +
               (answer.path.empty() ? answer.detail : answer.path + ": " + answer.detail) + ")";
    case CaptureAnswer::Outcome::Unreachable:
        return "cannot ask the running Pixalune for " + what + " at " + answer.path + ": " + answer.detail;
    case CaptureAnswer::Outcome::Refused:
        return "the Pixalune listening at " + answer.path + " belongs to another user and refused " + what;
    case CaptureAnswer::Outcome::Failed:
        return what + " failed: " + answer.detail;
    case CaptureAnswer::Outcome::Rejected:
        return "the running Pixalune did not understand " + what + ": " + answer.detail;
    case CaptureAnswer::Outcome::NoAnswer:
        return "the running Pixalune did not answer " + what +
               (answer.detail.empty() || answer.detail == "timeout" ? " in time" : " (" + answer.detail + ")");
    case CaptureAnswer::Outcome::Unexpected:
        return "the running Pixalune answered " + what + " with something unexpected";
    }
    return {};
}

int runCaptureClient(CaptureCommand command)
{
    const CaptureAnswer answer =
        askRunningCopy(captureSocketPath(), command, kClientConnectTimeoutMs, kClientReplyTimeoutMs);
    if (answer.outcome == CaptureAnswer::Outcome::Done) return 0;
    std::fprintf(stderr, "pixalune: %s\n", describeAnswer(answer, command).c_str());
    return 1;
}

}  // namespace pixalune
