// `pixalune --capture screen|window|selection` asks the running copy to capture,
// through a local socket beside the single-instance lock. This is the plain POSIX
// side of it: the words, the one-line wire protocol, the listening socket, the
// peer check and the client. Nothing here includes Qt.
//
// Wire protocol, one line each way (at most kMaxLineLength bytes with the newline):
//   request  "capture screen\n" | "capture window\n" | "capture selection\n"
//            "show\n"                  the window forward, for a second start on a desktop
//                                      without tray icons (no command-line word)
//   reply    "done\n"                  the running copy has done it
//            "failed <message>\n"      it tried, and reports the error in its window too
//            "refused\n"               the peer belongs to another user
//            "error <reason>\n"        the request was not understood
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pixalune {

enum class CaptureCommand { Screen, Window, Selection, ShowWindow };

std::optional<CaptureCommand> captureCommandFromWord(std::string_view word);
std::string_view captureCommandWord(CaptureCommand command);

constexpr std::size_t kMaxLineLength = 256;

// Where the socket is: in the folder the running copy took its single-instance
// lock in, and nowhere else, so that a copy that holds no lock listens nowhere.
// Empty for an empty folder. The one rule both ends follow.
std::string captureSocketPath(const std::string& lockFolder);
// The socket of this user's running copy, for a client: its lock is in the user's
// private directory. Empty when there is none.
std::string captureSocketPath();

std::string captureRequestLine(CaptureCommand command);

// Gathers a peer's request as it arrives, in pieces of any size.
class CaptureRequestReader {
public:
    enum class State { Incomplete, Complete, Invalid };

    State feed(std::string_view bytes);
    State state() const { return state_; }
    CaptureCommand command() const { return command_; }
    // Why the request is invalid, for the "error" reply.
    const std::string& problem() const { return problem_; }

private:
    void finish(std::string_view line);

    std::string line_;
    State state_ = State::Incomplete;
    CaptureCommand command_ = CaptureCommand::Screen;
    std::string problem_;
};

// The listening end, owned by the running copy.
class CaptureSocketServer {
public:
    // Binds and listens at `path` (mode 0600), replacing a socket left by a copy that
    // died; nullptr with `error` set when it cannot, or when the folder is not one
    // only this user can write to. The caller holds the single-instance lock in that
    // folder, so no other copy listens there.
    static std::unique_ptr<CaptureSocketServer> listen(const std::string& path, std::string& error);
    ~CaptureSocketServer();
    CaptureSocketServer(const CaptureSocketServer&) = delete;
    CaptureSocketServer& operator=(const CaptureSocketServer&) = delete;

    // The listening descriptor, non-blocking, for the event loop to watch.
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Takes one waiting peer: its descriptor (non-blocking), or -1 when none waits.
    // `sameUser` tells whether the peer runs as this process's user.
    int accept(bool& sameUser);

private:
    CaptureSocketServer(int fd, std::string path, unsigned long long inode);
    int fd_;
    std::string path_;
    unsigned long long inode_;
};

// True when the peer at the other end of a connected local socket has this
// process's effective user id (SO_PEERCRED).
bool peerIsThisUser(int fd);

// The reply lines. A message is kept to one line that fits the protocol: line
// breaks and other control characters become spaces, a long one is cut.
std::string doneReplyLine();
std::string refusedReplyLine();
std::string failedReplyLine(std::string_view message);
std::string errorReplyLine(std::string_view reason);

// Sends a whole reply line without blocking and without SIGPIPE; false when the
// peer did not take it all.
bool sendReplyLine(int fd, std::string_view line);

// What a client learns.
struct CaptureAnswer {
    enum class Outcome {
        Done,
        NotRunning,   // nothing listens at the path
        Unreachable,  // the socket is there but cannot be used (permissions, a bad path)
        Refused,      // "refused": the running copy belongs to another user
        Failed,       // "failed <message>"
        Rejected,     // "error <reason>"
        NoAnswer,     // no reply line in time, or the connection closed without one
        Unexpected,   // a reply line this client does not know
    };
    Outcome outcome = Outcome::NotRunning;
    std::string detail;  // the failure's message, the reason, the reply, the system error
    std::string path;
};

// Asks the copy listening at `path`: at most `connectTimeoutMs` to connect and send
// the request, then at most `replyTimeoutMs` for the reply (the capture itself).
CaptureAnswer askRunningCopy(const std::string& path, CaptureCommand command, int connectTimeoutMs,
                             int replyTimeoutMs);

// The one line (without "pixalune: " and the newline) that tells the user what went
// wrong; empty for Done.
std::string describeAnswer(const CaptureAnswer& answer, CaptureCommand command);

// The whole client: asks, prints one line on standard error unless it was done,
// and gives the exit status (0 done, 1 otherwise).
int runCaptureClient(CaptureCommand command);

}  // namespace pixalune
