// What the program asks of its own process and of the desktop session: the
// single-instance lock, the event loop, a beep, the web browser, the settings file.
#pragma once

#include <string>

namespace pixalune {

class Process {
public:
    virtual ~Process() = default;

    // Takes the per-user single-instance lock; false when another copy holds it.
    virtual bool acquireInstanceLock(const std::string& name) = 0;
    // The folder the lock is held in: a folder only this user can write to, where the
    // capture command's socket may live. Empty while no lock is held (a copy that
    // found no private place for it runs unguarded).
    virtual std::string instanceLockFolder() const = 0;
    virtual void beep() = 0;
    virtual void sleep(int milliseconds) = 0;
    // Lets pending window-system events (hotkeys, tray clicks, repaints) run.
    virtual void processMessages() = 0;
    // Makes what the program's windows have drawn reach the screen, so that a
    // grab that follows reads it.
    virtual void flushDisplay() = 0;
    // Opens the address in the desktop's browser; whether it could is not reported.
    virtual void openUrl(const std::string& url) = 0;
    virtual std::string settingsFilePath() = 0;
};

}  // namespace pixalune
