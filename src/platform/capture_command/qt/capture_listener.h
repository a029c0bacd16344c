// The running copy's end of `pixalune --capture ...`: the capture socket watched
// from Qt's event loop. Each peer of this user gets a bounded time to send its one
// request line; a peer of another user is refused without being read. A request
// runs as soon as it is whole, even while another runs (read from a nested event
// loop, a message box's for one): nothing waits for a box to close. The runner
// decides what a request that comes in the middle of a capture gets.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/capture_command/protocol.h"
#include "platform/capture_command/server_socket.h"

class QSocketNotifier;
class QTimer;

namespace pixalune {

class CaptureListener : public QObject {
    Q_OBJECT
public:
    // Answers the peer: an empty failure for done, else the failure's message.
    using Answer = std::function<void(const std::string& failure)>;
    // Runs a command; calls `answer` at most once (the listener answers "done" after
    // the runner returns when it has not).
    using Runner = std::function<void(CaptureCommand command, const Answer& answer)>;

    static constexpr int kDefaultRequestTimeoutMs = 2000;

    // Listens at `path`; nullptr with `error` set when it cannot.
    static std::unique_ptr<CaptureListener> start(const std::string& path, Runner runner, std::string& error,
                                                  int requestTimeoutMs = kDefaultRequestTimeoutMs);
    ~CaptureListener() override;

    const std::string& path() const { return server_->path(); }

private:
    struct Peer {
        QSocketNotifier* notifier = nullptr;
        QTimer* deadline = nullptr;
        CaptureRequestReader reader;
    };

    CaptureListener(std::unique_ptr<CaptureSocketServer> server, Runner runner, int requestTimeoutMs);
    void acceptPeers();
    void readPeer(int fd);
    void closePeer(int fd);
    void runRequest(int fd, CaptureCommand command);

    std::unique_ptr<CaptureSocketServer> server_;
    Runner runner_;
    int requestTimeoutMs_;
    QSocketNotifier* listening_ = nullptr;
    std::map<int, Peer> peers_;
};

}  // namespace pixalune
