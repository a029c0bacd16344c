/*
 * Watches the capture socket from Qt's event loop. A notifier on the listening socket drives
 * acceptPeers, which gives each same-user peer a read notifier and a single-shot deadline, kept in
 * peers_ by descriptor. readPeer feeds arriving bytes to the peer's reader: an invalid request or
 * a timeout gets an error line, and a whole request goes to runRequest. Each admitted peer ends in
 * closePeer, which closes its descriptor and releases its Qt objects.
 */
#include "platform/capture_command/qt/capture_listener.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace pixalune {

std::unique_ptr<CaptureListener> CaptureListener::start(const std::string& path, Runner runner, std::string& error,
                                                        int requestTimeoutMs)
{
    std::unique_ptr<CaptureSocketServer> server = CaptureSocketServer::listen(path, error);
    if (!server) return nullptr;
    return std::unique_ptr<CaptureListener>(new CaptureListener(std::move(server), std::move(runner), requestTimeoutMs));
}

CaptureListener::CaptureListener(std::unique_ptr<CaptureSocketServer> server, Runner runner, int requestTimeoutMs)
    : server_(std::move(server)), runner_(std::move(runner)), requestTimeoutMs_(requestTimeoutMs)
{
    listening_ = new QSocketNotifier(server_->fd(), QSocketNotifier::Read, this);
    connect(listening_, &QSocketNotifier::activated, this, [this] { acceptPeers(); });
}

CaptureListener::~CaptureListener()
{
    // Remaining peers are closed one by one without any reply.
    listening_->setEnabled(false);
    while (!peers_.empty()) closePeer(peers_.begin()->first);
}

void CaptureListener::acceptPeers()
{
    // Accepts until accept reports nothing more, since the socket is nonblocking, so one
    // activation takes in every pending connection.
    for (;;) {
        bool sameUser = false;
        const int fd = server_->accept(sameUser);
        if (fd < 0) return;
        if (!sameUser) {
            // Another user's program gets nothing done here, and is not even read.
            sendReplyLine(fd, refusedReplyLine());
            ::close(fd);
            continue;
        }
        // A descriptor number is reused only after closePeer has closed it and erased its entry,
        // so no live entry is overwritten here.
        Peer& peer = peers_[fd];
        peer.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(peer.notifier, &QSocketNotifier::activated, this, [this, fd] { readPeer(fd); });
        // A peer that says nothing, or too little, is let go: no wait on it is unbounded.
        peer.deadline = new QTimer(this);
        peer.deadline->setSingleShot(true);
        connect(peer.deadline, &QTimer::timeout, this, [this, fd] {
            sendReplyLine(fd, errorReplyLine("no complete request in time"));
            closePeer(fd);
        });
        peer.deadline->start(requestTimeoutMs_);
    }
}

void CaptureListener::readPeer(int fd)
{
    const auto found = peers_.find(fd);
    if (found == peers_.end()) return;
    Peer& peer = found->second;
    char buffer[kMaxLineLength];
    // At most kMaxLineLength bytes per activation; the notifier fires again while more data is
    // pending.
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    // An interrupted or spurious wakeup leaves the peer waiting. Zero bytes means the peer closed,
    // and any other error ends the peer the same way.
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
        closePeer(fd);  // gone before its request was whole
        return;
    }
    switch (peer.reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)))) {
    case CaptureRequestReader::State::Incomplete:
        return;
    case CaptureRequestReader::State::Invalid:
        sendReplyLine(fd, errorReplyLine(peer.reader.problem()));
        closePeer(fd);
        return;
    case CaptureRequestReader::State::Complete:
        // Reading and the deadline stop before the runner starts, because the runner may spin a
        // nested event loop in which they would otherwise fire for this peer.
        peer.notifier->setEnabled(false);
        peer.deadline->stop();
        runRequest(fd, peer.reader.command());
        return;
    }
}

void CaptureListener::closePeer(int fd)
{
    const auto found = peers_.find(fd);
    if (found == peers_.end()) return;
    // The notifier stops watching before the descriptor closes; both objects go once
    // the loop is back, since this may run from one of their own signals.
    found->second.notifier->setEnabled(false);
    found->second.notifier->deleteLater();
    found->second.deadline->stop();
    found->second.deadline->deleteLater();
    peers_.erase(found);
    ::close(fd);
}

void CaptureListener::runRequest(int fd, CaptureCommand command)
{
    bool answered = false;
    // A flag on this call's stack lets only the first answer go out. Because `answered` is
    // captured by reference, the answer must not be called after runRequest returns.
    const Answer answer = [fd, &answered](const std::string& failure) {
        if (answered) return;
        answered = true;
        sendReplyLine(fd, failure.empty() ? doneReplyLine() : failedReplyLine(failure));
    };
    runner_(command, answer);
    // Sends "done" only if the runner returned without answering; an answer it already gave
    // stands.
    answer({});
    // The connection stays open until the runner returns, even when it answered early.
    closePeer(fd);
}

}  // namespace pixalune
