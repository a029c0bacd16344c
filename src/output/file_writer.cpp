#include "output/file_writer.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>

#include "errors/errors.h"
#include "output/write_target.h"

namespace pixalune {

void FileSink::writeGathered(const ByteSpan* pieces, std::size_t count)
{
    flush();
    std::vector<iovec> iov;
    while (count > 0) {
        const std::size_t batch = std::min<std::size_t>(count, IOV_MAX);
        iov.assign(batch, iovec{});
        std::size_t left = 0;
        for (std::size_t i = 0; i < batch; ++i) {
            iov[i].iov_base = const_cast<void*>(pieces[i].data);
            iov[i].iov_len = pieces[i].size;
            left += pieces[i].size;
        }
        iovec* next = iov.data();
        std::size_t nextCount = batch;
        while (left > 0) {
            const ssize_t n = ::writev(file_, next, static_cast<int>(std::min<std::size_t>(nextCount, IOV_MAX)));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw EWriteError();
            std::size_t done = static_cast<std::size_t>(n);
            left -= done;
            total_ += done;
            // Step past what was stored, possibly ending inside a piece.
            while (nextCount > 0 && done >= next->iov_len) {
                done -= next->iov_len;
                ++next;
                --nextCount;
            }
            if (nextCount > 0) {
                next->iov_base = static_cast<std::uint8_t*>(next->iov_base) + done;
                next->iov_len -= done;
            }
        }
        pieces += batch;
        count -= batch;
    }
}

void FileSink::writeAll(const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(file_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EWriteError();  // ENOSPC, EIO, ... or a write that stored nothing
        data += n;
        size -= static_cast<std::size_t>(n);
        total_ += static_cast<std::uint64_t>(n);
    }
}

namespace {

// 0666 less the umask: the mode a new file gets.
mode_t newFileMode()
{
    // /proc tells the umask without changing it under the feet of other threads.
    mode_t mask = 0;
    bool known = false;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        while (!known && std::fgets(line, sizeof line, status))
            known = std::sscanf(line, "Umask: %o", &value) == 1;
        std::fclose(status);
        mask = static_cast<mode_t>(value);
    }
    if (!known) {
        mask = ::umask(0);
        ::umask(mask);
    }
    return 0666 & ~mask;
}

// A hidden name beside the target that still fits the 255-byte limit on names when
// the target's own name uses all of it.
std::string temporaryName(const std::string& target, unsigned tag)
{
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", tag);
    const std::string beside = "." + target + "." + suffix + ".tmp";
    if (beside.size() <= NAME_MAX) return beside;
    return std::string(".pixalune.") + suffix + ".tmp";
}

// Tries fresh hidden names until `make` succeeds or fails for another reason than
// the name being taken; the name that worked is left in `name`.
bool withFreshName(const std::string& target, std::string& name, const std::function<bool(const std::string&)>& make)
{
    std::random_device seed;
    std::minstd_rand rnd(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName(target, static_cast<unsigned>(rnd()));
        if (make(name)) return true;
        if (errno != EEXIST) break;
    }
    name.clear();
    return false;
}

// The new file while it is written. Unnamed, nobody can open it and nothing is left
// when the process dies; named (on file systems without unnamed files), only the user
// can open it. Closed on every way out, and removed while it has a name of its own.
class NewFile {
public:
    NewFile(int folder, const std::string& targetName, TemporaryKind kind) : folder_(folder)
    {
        // Linking an unnamed file in goes through /proc/self/fd.
        if (kind == TemporaryKind::Unnamed && ::access("/proc/self/fd", X_OK) == 0)
            fd_ = FileDescriptor(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (fd_) return;
        withFreshName(targetName, name_, [this](const std::string& name) {
            fd_ = FileDescriptor(::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            return bool(fd_);
        });
    }
    ~NewFile()
    {
        fd_.reset();
        if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool created() const { return bool(fd_); }
    int fd() const { return fd_.get(); }

    // Gives the complete file a name of its own: `wanted` when it is free and given,
    // else a fresh hidden one. False when no name could be given.
    bool name(const std::string& targetName, const std::string& wanted)
    {
        if (!name_.empty()) return true;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        auto link = [&](const std::string& name) {
            return ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        };
        if (!wanted.empty() && link(wanted)) {
            name_ = wanted;
            return true;
        }
        if (!wanted.empty() && errno != EEXIST) return false;
        return withFreshName(targetName, name_, link);
    }
    const std::string& currentName() const { return name_; }

    void closeChecked()
    {
        if (::close(fd_.release()) != 0) throw EWriteError();
    }
    // Now the target itself: nothing to remove any more.
    void kept() { name_.clear(); }

private:
    int folder_;
    FileDescriptor fd_;
    std::string name_;
};

// A character device (/dev/null, a printer port) is written as it is. The open does
// not wait, and the type is checked on what was opened, so a pipe put in its place
// cannot hold the program up.
void writeInPlace(const WriteTarget& target, const std::string& path, const std::function<void(ByteSink&)>& produce)
{
    if (!S_ISCHR(target.status.st_mode)) throw EFCreateError(path);
    FileDescriptor fd(::openat(target.folder.get(), target.name.c_str(),
                               O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!fd || ::fstat(fd.get(), &opened) != 0 || !S_ISCHR(opened.st_mode)) throw EFCreateError(path);
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) throw EFCreateError(path);
    FileSink sink(fd.get());
    produce(sink);
    sink.flush();
    if (::close(fd.release()) != 0) throw EWriteError();
}

}  // namespace

void writeFileReplacing(const std::string& path, const std::function<void(ByteSink&)>& produce)
{
    writeFileReplacing(path, produce, TemporaryKind::Unnamed);
}

void writeFileReplacing(const std::string& path, const std::function<void(ByteSink&)>& produce,
                        TemporaryKind kind)
{
    const WriteTarget target = resolveWriteTarget(path);
    if (target.exists && !S_ISREG(target.status.st_mode)) {
        writeInPlace(target, path, produce);
        return;
    }
    const mode_t mode = target.exists ? target.status.st_mode & 07777 : newFileMode();
    const int folder = target.folder.get();

    NewFile file(folder, target.name, kind);
    if (!file.created()) throw EFCreateError(path);
    FileSink sink(file.fd());
    produce(sink);
    sink.flush();
    if (::fchmod(file.fd(), mode) != 0) throw EFCreateError(path);
    if (::fsync(file.fd()) != 0) throw EWriteError();
    // A new file takes its name in one step; one that replaces another is renamed over it.
    if (!file.name(target.name, target.exists ? std::string() : target.name)) throw EFCreateError(path);
    file.closeChecked();
    if (file.currentName() != target.name &&
        ::renameat(folder, file.currentName().c_str(), folder, target.name.c_str()) != 0)
        throw EFCreateError(path);
    file.kept();
}

std::optional<std::string> fileToReplace(const std::string& path)
{
    const WriteTarget target = resolveWriteTarget(path);
    if (!target.exists || S_ISDIR(target.status.st_mode)) return std::nullopt;
    return target.path;
}

}  // namespace pixalune
