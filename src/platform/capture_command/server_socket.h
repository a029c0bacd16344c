// The running copy's listening socket for the capture command, plain POSIX: the
// listener (qt/capture_listener.h) watches it from the event loop.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/posix/file_descriptor.h"

namespace pixalune {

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
    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }

    // Takes one waiting peer: its descriptor (non-blocking), or -1 when none waits.
    // `sameUser` tells whether the peer runs as this process's user.
    int accept(bool& sameUser);

private:
    CaptureSocketServer(FileDescriptor fd, std::string path, unsigned long long inode);
    FileDescriptor fd_;
    std::string path_;
    unsigned long long inode_;
};

// True when the peer at the other end of a connected local socket has this
// process's effective user id (SO_PEERCRED).
bool peerIsThisUser(int fd);

// Sends a whole reply line without blocking and without SIGPIPE; false when the
// peer did not take it all.
bool sendReplyLine(int fd, std::string_view line);

}  // namespace pixalune
