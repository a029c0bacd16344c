#include "i18n/settings_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "output/write_target.h"

namespace pixalune {

SettingsBytes readSettingsFile(const std::string& path, std::size_t maxBytes)
{
    using Status = SettingsBytes::Status;
    SettingsBytes result;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        result.status = errno == ENOENT ? Status::Missing : Status::Unusable;
        return result;
    }
    result.status = Status::Unusable;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(maxBytes))
        return result;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return result;
        if (n == 0) break;
        result.contents.append(buffer, static_cast<std::size_t>(n));
        if (result.contents.size() > maxBytes) return result;  // it grew while read
    }
    result.status = Status::Read;
    return result;
}

}  // namespace pixalune
