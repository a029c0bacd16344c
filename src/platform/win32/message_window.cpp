/*
 * Routes the messages of a hidden top-level window to a std::function. The constructor registers
 * the window class once per process and passes the address of handler_ as the creation parameter;
 * the window procedure stores that address in the window's user data on WM_NCCREATE and calls it
 * for each later message.
 */
#include "platform/win32/message_window.h"

#include <windows.h>

namespace pixalune {

namespace {

constexpr wchar_t kClassName[] = L"PixaluneMessageWindow";

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Messages that arrive before WM_NCCREATE find no pointer yet and, like those that arrive
    // after the destructor clears it, go straight to DefWindowProcW.
    auto* handler = reinterpret_cast<MessageWindow::Handler*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (handler && *handler && (*handler)(message, wParam, lParam)) return 0;
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void registerClassOnce()
{
    // The static makes registration happen once per process; a failed registration is not retried.
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = windowProcedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClassName;
        return ::RegisterClassW(&windowClass) != 0;
    }();
    (void)registered;
}

}  // namespace

MessageWindow::MessageWindow(Handler handler) : handler_(std::move(handler))
{
    registerClassOnce();
    window_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"Pixalune", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                ::GetModuleHandleW(nullptr), &handler_);
}

MessageWindow::~MessageWindow()
{
    // When a window exists, its pointer is cleared before DestroyWindow, so the destruction
    // messages get the default handling instead of reaching handler_.
    if (!window_) return;
    ::SetWindowLongPtrW(static_cast<HWND>(window_), GWLP_USERDATA, 0);
    ::DestroyWindow(static_cast<HWND>(window_));
}

}  // namespace pixalune
