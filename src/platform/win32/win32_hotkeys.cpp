#include "platform/win32/win32_hotkeys.h"

#include <windows.h>

#include <cstdio>

namespace pixalune {

namespace {

struct CaptureKey {
    int id;
    UINT modifiers;
    CaptureCommand command;
    const char* name;
};

// The identifiers a program may give its own hotkeys lie below 0xC000.
constexpr CaptureKey kCaptureKeys[] = {
    {1, 0, CaptureCommand::Screen, "Print"},
    {2, MOD_ALT, CaptureCommand::Window, "Alt+Print"},
};

}  // namespace

Win32Hotkeys::~Win32Hotkeys() { unregisterCaptureHotkeys(); }

void Win32Hotkeys::registerCaptureHotkeys(std::function<void(CaptureCommand)> receiver,
                                          std::function<void(CaptureCommand)> refused)
{
    unregisterCaptureHotkeys();
    receiver_ = std::move(receiver);
    window_ = std::make_unique<MessageWindow>([this](unsigned message, std::uintptr_t wParam, std::intptr_t) {
        if (message != WM_HOTKEY) return false;
        for (const CaptureKey& key : kCaptureKeys)
            if (static_cast<int>(wParam) == key.id && receiver_) receiver_(key.command);
        return true;
    });
    for (std::size_t i = 0; i < std::size(kCaptureKeys); ++i) {
        const CaptureKey& key = kCaptureKeys[i];
        registered_[i] = window_->handle() && ::RegisterHotKey(static_cast<HWND>(window_->handle()), key.id,
                                                               key.modifiers | MOD_NOREPEAT, VK_SNAPSHOT);
        if (registered_[i]) continue;
        // The window says nothing of a refusal; the console at least learns why the key is dead.
        std::fprintf(stderr, "pixalune: %s is held by another program; the hotkey will not work\n", key.name);
        std::fflush(stderr);
        if (refused) refused(key.command);
    }
}

void Win32Hotkeys::unregisterCaptureHotkeys()
{
    for (std::size_t i = 0; i < std::size(kCaptureKeys); ++i) {
        if (registered_[i] && window_) ::UnregisterHotKey(static_cast<HWND>(window_->handle()), kCaptureKeys[i].id);
        registered_[i] = false;
    }
    receiver_ = nullptr;
    window_.reset();
}

}  // namespace pixalune
