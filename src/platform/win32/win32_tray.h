// The notification-area icon on Windows: Shell_NotifyIconW with the program's icon,
// added again when Explorer restarts (TaskbarCreated); a press of the left or right
// button reaches the receiver with the pointer's position.
#pragma once

#include <memory>
#include <string>

#include "platform/tray.h"
#include "platform/win32/message_window.h"

namespace pixalune {

class Win32Tray : public Tray {
public:
    Win32Tray() = default;
    ~Win32Tray() override;

    void showIcon(const std::string& toolTip, TrayReceiver receiver) override;
    void removeIcon() override;
    // Whether a taskbar is there to show the icon.
    bool hostAvailable() const override;

private:
    bool addIcon();
    bool handle(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    std::wstring toolTip_;
    TrayReceiver receiver_;
    std::unique_ptr<MessageWindow> window_;
    bool shown_ = false;
};

}  // namespace pixalune
