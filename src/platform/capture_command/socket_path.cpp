// Where the capture socket is on POSIX systems (Windows uses a named pipe,
// platform/win32/capture_pipe.h).
#include "platform/capture_command/protocol.h"
#include "platform/user_directory.h"

namespace pixalune {

namespace {

constexpr const char* kSocketName = "pixalune-capture.socket";

}  // namespace

std::string captureSocketPath(const std::string& lockFolder)
{
    return lockFolder.empty() ? std::string() : lockFolder + "/" + kSocketName;
}

std::string captureSocketPath() { return captureSocketPath(userPrivateDirectory()); }

}  // namespace pixalune
