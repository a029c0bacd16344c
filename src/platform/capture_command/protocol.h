// `pixalune --capture screen|window|selection` asks the running copy to capture,
// through a local socket beside the single-instance lock. This is what both ends
// agree on: where the socket is and the one-line wire protocol.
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

#include <string>
#include <string_view>

#include "platform/capture_command/capture_command.h"

namespace pixalune {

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

// The reply lines. A message is kept to one line that fits the protocol: line
// breaks and other control characters become spaces, a long one is cut.
std::string doneReplyLine();
std::string refusedReplyLine();
std::string failedReplyLine(std::string_view message);
std::string errorReplyLine(std::string_view reason);

}  // namespace pixalune
