// The running copy's end of `pixalune --capture ...` on Windows: a named pipe that
// only this user may open, one per user and logon session, speaking the capture
// command's one-line protocol (platform/capture_command/protocol.h). A thread waits
// for peers and reads their request; the request runs on the thread that made the
// listener, from its message loop, and its reply is written from there.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/capture_command/protocol.h"

namespace pixalune {

// \\.\pipe\Pixalune-capture-<user's SID>-<session>: empty when the user's SID
// cannot be read.
std::wstring capturePipeName();

// Whether the process at the other end of a pipe runs as this process's user.
bool pipePeerIsThisUser(void* pipe, bool peerIsServer);

class CapturePipeListener {
public:
    // Answers the peer: an empty failure for done, else the failure's message.
    using Answer = std::function<void(const std::string& failure)>;
    // Runs a command; calls `answer` at most once (the listener answers "done" after
    // the runner returns when it has not).
    using Runner = std::function<void(CaptureCommand command, const Answer& answer)>;

    static constexpr int kDefaultRequestTimeoutMs = 2000;

    // Listens at `name`; nullptr with `error` set when it cannot (another program
    // already has a pipe of that name).
    static std::unique_ptr<CapturePipeListener> start(const std::wstring& name, Runner runner, std::string& error,
                                                      int requestTimeoutMs = kDefaultRequestTimeoutMs);
    ~CapturePipeListener();
    CapturePipeListener(const CapturePipeListener&) = delete;
    CapturePipeListener& operator=(const CapturePipeListener&) = delete;

private:
    struct State;
    explicit CapturePipeListener(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace pixalune
