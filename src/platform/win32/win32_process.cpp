#include "platform/win32/win32_process.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "output/win32/wide_path.h"

namespace pixalune {

Win32Process::~Win32Process()
{
    if (instanceMutex_) ::CloseHandle(static_cast<HANDLE>(instanceMutex_));
}

bool Win32Process::acquireInstanceLock(const std::string& name)
{
    if (instanceMutex_) return true;
    const auto wide = wideFromUtf8(name);
    if (!wide) return false;
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, wide->c_str());
    if (!mutex) return false;
    // The name is taken: another copy (or anything else) made it first.
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return false;
    }
    instanceMutex_ = mutex;
    return true;
}

void Win32Process::beep() { ::MessageBeep(0); }

void Win32Process::sleep(int milliseconds) { ::Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0); }

void Win32Process::processMessages()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Left for the main loop, which ends on it.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

void Win32Process::flushDisplay() { ::GdiFlush(); }

void Win32Process::openUrl(const std::string& url)
{
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return;
    const auto wide = wideFromUtf8(url);
    if (!wide) return;
    ::ShellExecuteW(nullptr, L"open", wide->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::string roamingAppDataFolder()
{
    PWSTR folder = nullptr;
    std::string result;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder)) && folder)
        result = utf8FromWide(folder);
    ::CoTaskMemFree(folder);
    return result;
}

std::string Win32Process::settingsFilePath()
{
    const std::string folder = roamingAppDataFolder();
    return folder.empty() ? std::string() : folder + "\\Pixalune.ini";
}

}  // namespace pixalune
