#include "i18n/settings_file.h"

#include <windows.h>

#include "output/win32/wide_path.h"

namespace pixalune {

namespace {

struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() { ::CloseHandle(handle); }
};

}  // namespace

SettingsBytes readSettingsFile(const std::string& path, std::size_t maxBytes)
{
    using Status = SettingsBytes::Status;
    SettingsBytes result;
    result.status = Status::Unusable;
    const auto wide = wideFromUtf8(path);
    if (!wide || wide->empty()) return result;
    // Others may go on reading, writing or replacing the file meanwhile, as with the
    // system's own profile functions.
    const HANDLE file = ::CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) result.status = Status::Missing;
        return result;
    }
    HandleCloser closer{file};
    // A device (NUL, CON) or a pipe is no settings file; nor is a folder, which a
    // plain open refuses already.
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return result;
    const unsigned long long size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > maxBytes) return result;
    char buffer[8192];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &n, nullptr)) return result;
        if (n == 0) break;
        result.contents.append(buffer, n);
        if (result.contents.size() > maxBytes) return result;  // it grew while read
    }
    result.status = Status::Read;
    return result;
}

}  // namespace pixalune
