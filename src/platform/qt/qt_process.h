// What the program asks of its own process, through Qt and the system: the
// per-user single-instance lock, beep, sleep, pending events, the web link, the
// settings path. A window system that can tell when a drawing has reached the
// screen says so by overriding flushDisplay.
#pragma once

#include <string>

#include "platform/process.h"

namespace pixalune {

class QtProcess : public Process {
public:
    QtProcess() = default;
    ~QtProcess() override;
    QtProcess(const QtProcess&) = delete;
    QtProcess& operator=(const QtProcess&) = delete;

    bool acquireInstanceLock(const std::string& name) override;
    std::string instanceLockFolder() const override { return lockFolder_; }
    void beep() override;
    void sleep(int milliseconds) override;
    void processMessages() override;
    // Lets Qt send what its windows drew; nothing more is known without the window system.
    void flushDisplay() override;
    void openUrl(const std::string& url) override;
    std::string settingsFilePath() override;

private:
    int lockFd_ = -1;
    std::string lockFolder_;
};

}  // namespace pixalune
