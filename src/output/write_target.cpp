#include "output/write_target.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "errors/errors.h"

namespace pixalune {

namespace {

// The kernel gives up after this many links in one lookup.
constexpr int kMaxLinks = 40;

struct SplitPath {
    std::string folder;  // "." when there is none
    std::string name;    // empty when the path ends with a slash
};

SplitPath split(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Opens a folder as a place to look names up in; `base` is where a relative path starts.
FileDescriptor openFolder(int base, const std::string& folder)
{
    return FileDescriptor(::openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The kernel's may_follow_link(): only a link in a sticky world-writable folder can
// be refused, and only when neither the follower nor the folder's owner owns it.
bool kernelWouldFollow(int folder, const struct stat& link)
{
    struct stat dir {};
    if (::fstat(folder, &dir) != 0) return false;
    if (link.st_uid == ::geteuid()) return true;
    if ((dir.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return dir.st_uid == link.st_uid;
}

// The text of the link open as `link` (O_PATH | O_NOFOLLOW): read from the very link
// whose owner was checked, not from whatever the name points to by now.
bool readLinkText(int link, const struct stat& st, std::string& text)
{
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1);
    const ssize_t n = ::readlinkat(link, "", buffer.data(), buffer.size());
    if (n < 0 || static_cast<std::size_t>(n) >= buffer.size()) return false;
    text.assign(buffer.data(), static_cast<std::size_t>(n));
    return !text.empty();
}

}  // namespace

WriteTarget resolveWriteTarget(const std::string& path)
{
    if (path.empty()) throw EFCreateError(path);
    const SplitPath first = split(path);
    WriteTarget target;
    target.folder = openFolder(AT_FDCWD, first.folder);
    target.name = first.name;
    target.path = path;
    if (!target.folder) throw EFCreateError(path);

    for (int links = 0;; ++links) {
        if (target.name.empty() || target.name == "." || target.name == "..") throw EFCreateError(path);
        FileDescriptor entry(::openat(target.folder.get(), target.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!entry) {
            // A new file, unless a link pointed here: nothing is created through a link.
            if (errno == ENOENT && links == 0) return target;
            throw EFCreateError(path);
        }
        if (::fstat(entry.get(), &target.status) != 0) throw EFCreateError(path);
        if (!S_ISLNK(target.status.st_mode)) {
            target.exists = true;
            return target;
        }
        std::string text;
        if (links == kMaxLinks || !kernelWouldFollow(target.folder.get(), target.status) ||
            !readLinkText(entry.get(), target.status, text))
            throw EFCreateError(path);

        const SplitPath next = split(text);
        FileDescriptor folder = openFolder(text[0] == '/' ? AT_FDCWD : target.folder.get(), next.folder);
        if (!folder) throw EFCreateError(path);
        target.folder = std::move(folder);
        target.name = next.name;
        target.path = text[0] == '/' ? text : split(target.path).folder + "/" + text;
    }
}

}  // namespace pixalune
