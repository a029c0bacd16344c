// A hidden top-level window that hands its messages to a function: what the hotkeys
// and the tray icon receive their messages through. Top-level, not message-only,
// because broadcasts (TaskbarCreated) reach top-level windows only.
#pragma once

#include <cstdint>
#include <functional>

namespace pixalune {

class MessageWindow {
public:
    // Answers true when it has handled the message; the rest goes to the default handling.
    using Handler = std::function<bool(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)>;

    explicit MessageWindow(Handler handler);
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // The HWND; null when the system refused the window.
    void* handle() const { return window_; }

private:
    Handler handler_;
    void* window_ = nullptr;
};

}  // namespace pixalune
