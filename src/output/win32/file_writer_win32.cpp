// The file writer with Win32's calls. The guarantees are those of file_writer.h:
// the new file is written in full beside the target, made durable, and only then put
// in the target's place; on any error the new file is removed and the old one is left
// as it was. What differs from the POSIX writer:
//  - The new file is a hidden file with a fresh name in the target's folder. Windows
//    has no unnamed files, so a process killed while writing can leave it behind
//    (as the POSIX writer does on file systems without unnamed files).
//  - It takes the old file's place with MoveFileExW, in one step, written through.
//    ReplaceFileW would also carry the old file's security and creation time over,
//    but a failure in its middle can leave its own backup behind, or the old file
//    gone without the new one in its place. The old file's attributes are carried
//    over by hand; its security is what the folder gives a new file.
//  - Where a save lands: the path is opened as the system opens it, following every
//    symbolic link and junction, and the file it finally names is replaced (the link
//    is kept). A link that leads to nothing is refused: nothing is created through a
//    link. Windows has no shared folder where others may plant links for a user, so
//    the sticky-folder rule of the POSIX writer has nothing to apply to.
//  - A read-only file is not replaced: the save is the create error, as writing over
//    it would be. The writer checks it itself, since not every file system refuses
//    to move a file over a read-only one.
#include "output/file_writer.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "errors/errors.h"
#include "output/win32/wide_path.h"

namespace pixalune {

void FileSink::writeGathered(const ByteSpan* pieces, std::size_t count)
{
    flush();
    for (std::size_t i = 0; i < count; ++i) writeAll(static_cast<const std::uint8_t*>(pieces[i].data), pieces[i].size);
}

void FileSink::writeAll(const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD stored = 0;
        // A full disk fails the call, or stores fewer bytes than asked.
        if (!::WriteFile(static_cast<HANDLE>(file_), data, asked, &stored, nullptr) || stored == 0)
            throw EWriteError();
        data += stored;
        size -= stored;
        total_ += stored;
    }
}

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
    void reset()
    {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    // Closes, telling whether the system wrote everything it still held.
    bool closeChecked()
    {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return ::CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The folder part of a path, with its separator ("" for a name alone; "C:" for a
// name relative to a drive's current folder).
std::wstring folderOf(const std::wstring& path)
{
    const auto end = path.find_last_of(L"\\/:");
    return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

std::wstring nameOf(const std::wstring& path) { return path.substr(folderOf(path).size()); }

// Where a save lands.
struct Target {
    std::wstring path;    // the file to create or replace, once links are followed
    bool exists = false;
    bool device = false;  // NUL, CON, a port: written as it is
    DWORD attributes = 0;
};

// The path the open file is known by, once every link and junction is followed.
std::wstring finalPathOf(HANDLE file)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(n + 1);
    }
}

// What is at the path, opened for its attributes only (a file another program holds
// open is still looked at) with every link followed; no handle when nothing is there.
HANDLE openExisting(const std::wstring& wide, const std::string& path)
{
    const HANDLE file = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) throw EFCreateError(path);
    Handle link(::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (link) throw EFCreateError(path);  // a link to nothing
    return INVALID_HANDLE_VALUE;
}

Target resolveTarget(const std::string& path)
{
    const auto wide = wideFromUtf8(path);
    if (!wide || wide->empty() || isSeparator(wide->back())) throw EFCreateError(path);
    Target target;
    target.path = *wide;
    Handle probe(openExisting(*wide, path));
    if (!probe) return target;
    target.exists = true;
    const DWORD type = ::GetFileType(probe.get());
    if (type == FILE_TYPE_CHAR) {
        target.device = true;
        return target;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (type != FILE_TYPE_DISK || !::GetFileInformationByHandle(probe.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        throw EFCreateError(path);
    target.attributes = info.dwFileAttributes;
    target.path = finalPathOf(probe.get());
    if (target.path.empty()) throw EFCreateError(path);
    return target;
}

// A device is written as it is, the type checked on what was opened.
void writeInPlace(const Target& target, const std::string& path, const std::function<void(ByteSink&)>& produce)
{
    Handle device(::CreateFileW(target.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!device || ::GetFileType(device.get()) != FILE_TYPE_CHAR) throw EFCreateError(path);
    FileSink sink(device.get());
    produce(sink);
    sink.flush();
    if (!device.closeChecked()) throw EWriteError();
}

// A hidden name beside the target, short enough for the 255-character limit on names
// when the target's own name uses all of it.
std::wstring temporaryName(const std::wstring& name, unsigned tag)
{
    wchar_t suffix[16];
    std::swprintf(suffix, 16, L"%08x", tag);
    const std::wstring beside = L"." + name + L"." + suffix + L".tmp";
    if (beside.size() <= 255) return beside;
    return std::wstring(L".pixalune.") + suffix + L".tmp";
}

// The new file while it is written: open only to us, hidden, removed on every way out
// until it has taken the target's place.
class NewFile {
public:
    explicit NewFile(const Target& target)
    {
        std::random_device seed;
        std::minstd_rand rnd(seed());
        const std::wstring folder = folderOf(target.path);
        const std::wstring name = nameOf(target.path);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring candidate = folder + temporaryName(name, static_cast<unsigned>(rnd()));
            HANDLE h = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                                     nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                file_ = h;
                path_ = candidate;
                return;
            }
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return;
        }
    }
    ~NewFile()
    {
        if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
        if (!path_.empty()) ::DeleteFileW(path_.c_str());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool created() const { return file_ != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return file_; }
    const std::wstring& path() const { return path_; }

    // On the disk and closed; false when the system could not store it all.
    bool flushAndClose()
    {
        const bool flushed = ::FlushFileBuffers(file_) != 0;
        const bool closed = ::CloseHandle(file_) != 0;
        file_ = INVALID_HANDLE_VALUE;
        return flushed && closed;
    }
    // Now the target itself: nothing to remove any more.
    void kept() { path_.clear(); }

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::wstring path_;
};

// The attributes the file has once in place: the old file's (never read-only, see
// above), else a plain file's.
DWORD attributesInPlace(const Target& target)
{
    const DWORD kept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD wanted = target.exists ? target.attributes & kept : 0;
    return wanted ? wanted : FILE_ATTRIBUTE_NORMAL;
}

}  // namespace

void writeFileReplacing(const std::string& path, const std::function<void(ByteSink&)>& produce)
{
    const Target target = resolveTarget(path);
    if (target.device) {
        writeInPlace(target, path, produce);
        return;
    }
    NewFile file(target);
    if (!file.created()) throw EFCreateError(path);
    FileSink sink(file.handle());
    produce(sink);
    sink.flush();
    if (!file.flushAndClose()) throw EWriteError();
    if (!::SetFileAttributesW(file.path().c_str(), attributesInPlace(target))) throw EFCreateError(path);
    // A new file does not replace one made meanwhile under its name.
    const DWORD move = MOVEFILE_WRITE_THROUGH | (target.exists ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!::MoveFileExW(file.path().c_str(), target.path.c_str(), move)) throw EFCreateError(path);
    file.kept();
}

namespace {

// A final path as the user would type it: the system gives it with the "\\?\" prefix.
std::wstring withoutLongPathPrefix(const std::wstring& path)
{
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
    return path;
}

}  // namespace

std::optional<std::string> fileToReplace(const std::string& path)
{
    const auto wide = wideFromUtf8(path);
    if (!wide || wide->empty()) throw EFCreateError(path);
    Handle probe(openExisting(*wide, path));
    if (!probe) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(probe.get()) == FILE_TYPE_DISK && ::GetFileInformationByHandle(probe.get(), &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    // The attributes of the path itself, not of what a link leads to.
    const DWORD own = ::GetFileAttributesW(wide->c_str());
    if (own == INVALID_FILE_ATTRIBUTES || !(own & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
    const std::wstring target = finalPathOf(probe.get());
    if (target.empty()) throw EFCreateError(path);
    return utf8FromWide(withoutLongPathPrefix(target));
}

}  // namespace pixalune
