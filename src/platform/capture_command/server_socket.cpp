#include "platform/capture_command/server_socket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/unix_socket.h"
#include "platform/user_directory.h"

namespace pixalune {

namespace {

// The folder a path names its file in.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string systemError(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

}  // namespace

CaptureSocketServer::CaptureSocketServer(FileDescriptor fd, std::string path, unsigned long long inode)
    : fd_(std::move(fd)), path_(std::move(path)), inode_(inode)
{
}

CaptureSocketServer::~CaptureSocketServer()
{
    fd_.reset();
    // Only our own socket: a later copy may already have put its own there.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == inode_) ::unlink(path_.c_str());
}

std::unique_ptr<CaptureSocketServer> CaptureSocketServer::listen(const std::string& path, std::string& error)
{
    sockaddr_un address{};
    if (!unixSocketAddress(path, address)) {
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
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) {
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
    return std::unique_ptr<CaptureSocketServer>(new CaptureSocketServer(std::move(fd), path, st.st_ino));
}

int CaptureSocketServer::accept(bool& sameUser)
{
    for (;;) {
        const int peer = ::accept4(fd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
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

}  // namespace pixalune
