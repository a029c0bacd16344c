// `pixalune --capture screen|window|selection`: the launcher's side of the capture
// command, which asks the running copy over its socket and tells the user the outcome.
#pragma once

#include <string>

#include "platform/capture_command/capture_command.h"

namespace pixalune {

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
