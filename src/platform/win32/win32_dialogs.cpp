/*
 * Message boxes, the save dialog and the printer setup dialog on Windows. showMessage installs a
 * thread-local CBT hook just before MessageBoxW; when the box activates, the hook gives its
 * buttons French texts, subclasses boxes that have a No button so that Escape answers No, and then
 * removes itself. The save dialog takes its filter from saveDialogFilter and runs with COM
 * initialised on the calling thread; the printer dialog records the chosen printer's name.
 */
#include "platform/win32/win32_dialogs.h"

#include <windows.h>
#include <commdlg.h>
#include <objbase.h>

#include <vector>

#include "output/win32/wide_path.h"

namespace pixalune {

namespace {

// The box being made on this thread, whose buttons get the framework's texts.
thread_local HHOOK boxHook = nullptr;
// The box's own procedure, kept so that escapeAnswersNo can pass every other message on to it.
thread_local WNDPROC boxProcedure = nullptr;

// Escape in a box with Yes and No answers No, as the framework's boxes do; Windows'
// own ignores it there.
LRESULT CALLBACK escapeAnswersNo(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL && ::GetDlgItem(box, IDNO)) {
        ::EndDialog(box, IDNO);
        return 0;
    }
    return ::CallWindowProcW(boxProcedure, box, message, wParam, lParam);
}

// Acts once, on the first window activated on this thread after the hook is set, which is the
// message box; unhooking there keeps it from touching later windows.
LRESULT CALLBACK frenchButtons(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        ::SetDlgItemTextW(box, IDOK, L"OK");
        ::SetDlgItemTextW(box, IDYES, L"&Oui");
        ::SetDlgItemTextW(box, IDNO, L"&Non");
        // Only Yes/No boxes are subclassed; an OK box keeps Windows' own handling of Escape.
        if (::GetDlgItem(box, IDNO))
            boxProcedure = reinterpret_cast<WNDPROC>(
                ::SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(escapeAnswersNo)));
        ::UnhookWindowsHookEx(boxHook);
        // Cleared so that showMessage does not unhook a second time.
        boxHook = nullptr;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

const wchar_t* title(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information: return L"Information";
    case MessageKind::Error: return L"Erreur";
    case MessageKind::Warning: return L"Avertissement";
    case MessageKind::Confirmation: return L"Confirmation";
    }
    return L"";
}

UINT icon(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information: return MB_ICONINFORMATION;
    case MessageKind::Error: return MB_ICONERROR;
    case MessageKind::Warning: return MB_ICONWARNING;
    case MessageKind::Confirmation: return MB_ICONQUESTION;
    }
    return 0;
}

}  // namespace

std::wstring saveDialogFilter(const std::string& filter)
{
    // Pipes separate the entries: "PNG|*.png" becomes PNG, NUL, *.png, NUL, NUL, and the double
    // NUL ends the list as OPENFILENAMEW expects. Text that is not UTF-8 gives an empty filter.
    std::wstring list = wideFromUtf8(filter).value_or(L"");
    for (wchar_t& c : list)
        if (c == L'|') c = L'\0';
    list.push_back(L'\0');
    list.push_back(L'\0');
    return list;
}

MessageAnswer Win32Dialogs::showMessage(const std::string& text, MessageKind kind, MessageButtons buttons)
{
    // Bytes that are not UTF-8 show as replacement characters; the rest of the text stays.
    std::wstring wide(text.size(), L'\0');
    // UTF-16 text never needs more units than its UTF-8 source has bytes, so text.size() is enough
    // room; the result is cut to the count written, which is 0 for empty text.
    wide.resize(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                                wide.data(), static_cast<int>(wide.size()))));
    boxHook = ::SetWindowsHookExW(WH_CBT, frenchButtons, nullptr, ::GetCurrentThreadId());
    // With an owner, the box is application-modal to it; without one, it is task-modal and
    // disables the thread's other top-level windows.
    const UINT style = (buttons == MessageButtons::YesNo ? MB_YESNO | MB_DEFBUTTON1 : MB_OK) | icon(kind) |
                       MB_SETFOREGROUND | (owner_ ? MB_APPLMODAL : MB_TASKMODAL);
    const int answer = ::MessageBoxW(static_cast<HWND>(owner_), wide.c_str(), title(kind), style);
    // The hook is still set when the box never activated, for instance when MessageBoxW failed.
    if (boxHook) {
        ::UnhookWindowsHookEx(boxHook);
        boxHook = nullptr;
    }
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    // Anything but Yes answers No, including Escape and a failed box.
    return answer == IDYES ? MessageAnswer::Yes : MessageAnswer::No;
}

bool Win32Dialogs::runSaveDialog(SaveDialogSettings& settings)
{
    // Room for the longest path Windows takes.
    std::vector<wchar_t> name(32768, L'\0');
    const std::wstring current = wideFromUtf8(settings.fileName).value_or(L"");
    // A current name too long for the buffer is dropped, so the buffer still ends in a NUL and the
    // dialog starts with an empty name.
    if (current.size() < name.size()) std::copy(current.begin(), current.end(), name.begin());
    const std::wstring filter = saveDialogFilter(settings.filter);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = static_cast<HWND>(owner_);
    dialog.lpstrFilter = filter.c_str();
    // The filter index counts from 1; zero or a negative value becomes the first entry.
    dialog.nFilterIndex = static_cast<DWORD>(settings.filterIndex > 0 ? settings.filterIndex : 1);
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    // The Explorer-style dialog lists folders through the shell's COM objects.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const BOOL confirmed = ::GetSaveFileNameW(&dialog);
    // S_FALSE, returned when COM was already set up on this thread, also succeeds and needs its
    // own CoUninitialize; a failure, such as a different apartment model, gets none.
    if (SUCCEEDED(com)) ::CoUninitialize();
    // When the dialog was cancelled or failed, settings are left as they were.
    if (!confirmed) return false;
    settings.fileName = utf8FromWide(name.data());
    settings.filterIndex = static_cast<int>(dialog.nFilterIndex);
    return true;
}

void Win32Dialogs::runPrinterSetup()
{
    PRINTDLGW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = static_cast<HWND>(owner_);
    dialog.Flags = PD_PRINTSETUP;
    if (!::PrintDlgW(&dialog)) return;
    if (dialog.hDevNames) {
        // DEVNAMES offsets count characters from the start of the structure.
        if (const auto* names = static_cast<const DEVNAMES*>(::GlobalLock(dialog.hDevNames))) {
            chosenPrinter_ = utf8FromWide(reinterpret_cast<const wchar_t*>(names) + names->wDeviceOffset);
            ::GlobalUnlock(dialog.hDevNames);
        }
        ::GlobalFree(dialog.hDevNames);
    }
    // Both handles the dialog returns belong to the caller and are freed here; cancelling leaves
    // chosenPrinter_ unchanged.
    if (dialog.hDevMode) ::GlobalFree(dialog.hDevMode);
}

}  // namespace pixalune
