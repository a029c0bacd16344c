// The process services on Windows: the single-instance mutex, the message loop, the
// beep, the web link, the per-user settings file.
#pragma once

#include <string>

#include "platform/process.h"

namespace pixalune {

class Win32Process : public Process {
public:
    Win32Process() = default;
    ~Win32Process() override;
    Win32Process(const Win32Process&) = delete;
    Win32Process& operator=(const Win32Process&) = delete;

    // The named mutex, in the session's own namespace (one copy per user logon); it
    // is held until this object goes or the process ends.
    bool acquireInstanceLock(const std::string& name) override;
    // A mutex lives in no folder: always empty (the capture command goes through a
    // named pipe on Windows, not a socket beside the lock).
    std::string instanceLockFolder() const override { return {}; }
    void beep() override;
    void sleep(int milliseconds) override;
    void processMessages() override;
    void flushDisplay() override;
    // Only web addresses are handed to the shell: anything else could start a program.
    void openUrl(const std::string& url) override;
    // %APPDATA%\Pixalune.ini: the per-user place, since the system drive's root needs
    // administrator rights on every current Windows.
    std::string settingsFilePath() override;

private:
    void* instanceMutex_ = nullptr;
};

// The user's roaming application-data folder (UTF-8), empty when the system names none.
std::string roamingAppDataFolder();

}  // namespace pixalune
