// The capture keys on Windows: RegisterHotKey for Print and Alt+Print, delivered as
// WM_HOTKEY to a hidden window of the program's own, once per press (no repeats
// while a key is held).
#pragma once

#include <memory>

#include "platform/hotkeys.h"
#include "platform/win32/message_window.h"

namespace pixalune {

class Win32Hotkeys : public Hotkeys {
public:
    Win32Hotkeys() = default;
    ~Win32Hotkeys() override;

    void registerCaptureHotkeys(std::function<void(CaptureCommand)> receiver,
                                std::function<void(CaptureCommand)> refused) override;
    void unregisterCaptureHotkeys() override;

private:
    std::function<void(CaptureCommand)> receiver_;
    std::unique_ptr<MessageWindow> window_;
    bool registered_[2] = {false, false};
};

}  // namespace pixalune
