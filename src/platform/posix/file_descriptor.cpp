#include "platform/posix/file_descriptor.h"

#include <unistd.h>

namespace pixalune {

void FileDescriptor::reset()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace pixalune
