#include "app/capture_client.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <poll.h>
#include <sys/socket.h>

#include "platform/capture_command/protocol.h"
#include "platform/posix/deadline.h"
#include "platform/posix/unix_socket.h"

namespace pixalune {

namespace {

constexpr int kClientConnectTimeoutMs = 5000;
// A capture on a loaded machine takes seconds; a failure is answered before its error box.
constexpr int kClientReplyTimeoutMs = 60000;

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Reads up to the first newline, within the deadline. False on timeout, on a
// connection closed before the newline, or on a line longer than the protocol allows.
bool readLine(int fd, SteadyClock::time_point deadline, std::string& line, std::string& problem)
{
    line.clear();
    for (;;) {
        switch (pollUntil(fd, POLLIN, deadline)) {
        case PollResult::Ready: break;
        case PollResult::TimedOut: problem = "timeout"; return false;
        case PollResult::Failed: problem = std::string("poll: ") + std::strerror(errno); return false;
        }
        char buffer[kMaxLineLength];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n < 0) {
            problem = std::string("recv: ") + std::strerror(errno);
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

}  // namespace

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
    if (path.empty()) return outcome(CaptureAnswer::Outcome::NotRunning, "no private runtime directory");

    // A copy too busy to accept makes connect() and send() wait this long at most.
    const FileDescriptor fd = connectUnixSocket(path, connectTimeoutMs);
    if (!fd) {
        const int e = errno;
        if (e == ENAMETOOLONG) return outcome(CaptureAnswer::Outcome::Unreachable, "socket path too long");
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
    if (!readLine(fd.get(), SteadyClock::now() + std::chrono::milliseconds(replyTimeoutMs), line, problem))
        return outcome(CaptureAnswer::Outcome::NoAnswer, problem);
    if (line == "done") return outcome(CaptureAnswer::Outcome::Done, "");
    if (line == "refused") return outcome(CaptureAnswer::Outcome::Refused, "");
    if (startsWith(line, "failed ")) return outcome(CaptureAnswer::Outcome::Failed, line.substr(7));
    if (startsWith(line, "error ")) return outcome(CaptureAnswer::Outcome::Rejected, line.substr(6));
    return outcome(CaptureAnswer::Outcome::Unexpected, line);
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
