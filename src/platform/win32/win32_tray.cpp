#include "platform/win32/win32_tray.h"

#include <windows.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cwchar>

#include "output/win32/wide_path.h"

namespace pixalune {

namespace {

constexpr UINT kIconId = 1;
constexpr UINT kTrayMessage = WM_APP + 1;
// The program's icon in its resources; a program without one shows Windows' own.
constexpr WORD kProgramIconResource = 1;

UINT taskbarCreatedMessage()
{
    static const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

NOTIFYICONDATAW iconData(HWND window)
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = kIconId;
    return data;
}

}  // namespace

Win32Tray::~Win32Tray() { removeIcon(); }

void Win32Tray::showIcon(const std::string& toolTip, TrayReceiver receiver)
{
    removeIcon();
    toolTip_ = wideFromUtf8(toolTip).value_or(L"Pixalune");
    receiver_ = std::move(receiver);
    taskbarCreatedMessage();
    window_ = std::make_unique<MessageWindow>(
        [this](unsigned message, std::uintptr_t wParam, std::intptr_t lParam) { return handle(message, wParam, lParam); });
    shown_ = window_->handle() && addIcon();
}

bool Win32Tray::addIcon()
{
    NOTIFYICONDATAW data = iconData(static_cast<HWND>(window_->handle()));
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconResource));
    if (!data.hIcon) data.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    std::wcsncpy(data.szTip, toolTip_.c_str(), std::size(data.szTip) - 1);
    if (!::Shell_NotifyIconW(NIM_ADD, &data)) return false;
    // Version 4 hands the click's position with the message.
    data.uVersion = NOTIFYICON_VERSION_4;
    ::Shell_NotifyIconW(NIM_SETVERSION, &data);
    return true;
}

bool Win32Tray::handle(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == taskbarCreatedMessage()) {
        // Explorer started again, with an empty notification area (an icon still
        // there refuses to be added twice and stays).
        shown_ = addIcon() || shown_;
        return true;
    }
    if (message != kTrayMessage) return false;
    const UINT event = LOWORD(lParam);
    if (event != WM_LBUTTONDOWN && event != WM_RBUTTONDOWN) return true;
    // Version 4 puts the position in wParam; a taskbar that kept the first version
    // sends none, and the message's own position stands for it.
    Point position{GET_X_LPARAM(wParam), GET_Y_LPARAM(wParam)};
    if (HIWORD(lParam) != kIconId) {
        const DWORD at = ::GetMessagePos();
        position = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    }
    if (receiver_) receiver_(event == WM_LBUTTONDOWN ? TrayClick::Left : TrayClick::Right, position);
    return true;
}

void Win32Tray::removeIcon()
{
    if (shown_ && window_) {
        NOTIFYICONDATAW data = iconData(static_cast<HWND>(window_->handle()));
        ::Shell_NotifyIconW(NIM_DELETE, &data);
    }
    shown_ = false;
    receiver_ = nullptr;
    window_.reset();
}

bool Win32Tray::hostAvailable() const { return ::FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr; }

}  // namespace pixalune
