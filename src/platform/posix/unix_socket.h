// Local stream sockets by path, for the capture command and the compositors' IPC.
#pragma once

#include <string>
#include <sys/un.h>

#include "platform/posix/file_descriptor.h"

namespace pixalune {

// The address of the socket at `path`; false when the path is empty or longer than
// a local socket's address holds.
bool unixSocketAddress(const std::string& path, sockaddr_un& address);

// A blocking stream socket connected to `path`, closed on exec; an empty descriptor
// with errno set when it cannot be had (ENAMETOOLONG for a path no address holds).
// A positive `sendTimeoutMs` bounds how long connecting and each send may wait for
// a peer too busy to accept.
FileDescriptor connectUnixSocket(const std::string& path, int sendTimeoutMs = 0);

}  // namespace pixalune
