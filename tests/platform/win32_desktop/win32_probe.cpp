// The Win32 platform services one at a time, for the desktop tests under Wine: each
// command runs one service and writes what it got where the test can check it
// against the X server, read independently.
#include <windows.h>

#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "app/capture_client.h"
#include "capture/grabber.h"
#include "errors/errors.h"
#include "output/win32/wide_path.h"
#include "platform/win32/capture_pipe.h"
#include "output/save_rules.h"
#include "platform/win32/win32_clipboard.h"
#include "platform/win32/win32_dialogs.h"
#include "platform/win32/win32_hotkeys.h"
#include "platform/win32/win32_tray.h"
#include "platform/win32/win32_screen.h"

using namespace pixalune;

namespace {

// A binary PPM (RGB), which the test reads without any of our own code.
bool writePpm(const Bitmap& bitmap, const char* path)
{
    FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    std::fprintf(out, "P6\n%d %d\n255\n", bitmap.width(), bitmap.height());
    std::string row(static_cast<std::size_t>(bitmap.width()) * 3, '\0');
    bool written = true;
    for (int y = 0; y < bitmap.height() && written; ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const Rgb p = bitmap.pixel(x, y);
            row[static_cast<std::size_t>(x) * 3] = static_cast<char>(p.r);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<char>(p.g);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<char>(p.b);
        }
        written = std::fwrite(row.data(), 1, row.size(), out) == row.size();
    }
    return std::fclose(out) == 0 && written;
}

int screenCommand(int argc, char** argv)
{
    if (argc < 3) return 2;
    Win32Screen screen;
    const bool withPointer = argc > 3 && std::strcmp(argv[3], "--pointer") == 0;
    const Bitmap capture = GrabWholeScreen(screen, withPointer);
    std::printf("%d %d %d\n", screen.width(), screen.height(), screen.bitsPerPixel());
    return writePpm(capture, argv[2]) ? 0 : 1;
}

// Bounded message pumping until `done` holds.
template <typename Condition>
bool pumpUntil(Condition done, DWORD milliseconds)
{
    const ULONGLONG deadline = ::GetTickCount64() + milliseconds;
    while (!done()) {
        if (::GetTickCount64() > deadline) return false;
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(20);
    }
    return true;
}

bool cursorShown()
{
    CURSORINFO info{};
    info.cbSize = sizeof info;
    return ::GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING) && info.hCursor;
}

LRESULT CALLBACK plainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// A plain top-most window in one colour with the arrow pointer, so Wine shows a
// pointer of its own.
HWND plainWindow(int x, int y, int width, int height, COLORREF colour)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = plainWindowProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = ::CreateSolidBrush(colour);
    windowClass.lpszClassName = L"PixalunePlainWindow";
    ::RegisterClassW(&windowClass);
    HWND window = ::CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"Pixalune probe", WS_POPUP | WS_VISIBLE,
                                    x, y, width, height, nullptr, nullptr, windowClass.hInstance, nullptr);
    ::UpdateWindow(window);
    return window;
}

// Puts a window under the pointer, reports the pointer, writes the screen without
// and with it, then waits for a line on standard input before it goes.
int pointerCommand(int argc, char** argv)
{
    if (argc < 4) return 2;
    HWND window = plainWindow(100, 80, 300, 200, RGB(0x20, 0xA0, 0x60));
    if (!window) return 1;
    ::SetCursorPos(200, 150);
    if (!pumpUntil(cursorShown, 20000)) {
        std::printf("none\n");
        return 1;
    }
    Win32Screen screen;
    const auto cursor = screen.cursorImage();
    if (!cursor) return 1;
    int opaque = 0;
    for (std::uint32_t pixel : cursor->argb) opaque += (pixel >> 24) == 0xFF;
    const bool written = writePpm(GrabWholeScreen(screen, false), argv[2]) &&
                         writePpm(GrabWholeScreen(screen, true), argv[3]);
    std::printf("%d %d %d %d %d %d %d\n", cursor->position.x, cursor->position.y, cursor->hotspot.x,
                cursor->hotspot.y, cursor->width, cursor->height, opaque);
    std::fflush(stdout);
    char line[8];
    std::fgets(line, sizeof line, stdin);
    ::DestroyWindow(window);
    return written ? 0 : 1;
}

// The screen put on the clipboard, and written where the test reads it; a refusal
// prints the program's message.
int clipboardSetCommand(int argc, char** argv)
{
    if (argc < 3) return 2;
    Win32Screen screen;
    const Bitmap capture = GrabWholeScreen(screen, false);
    Win32Clipboard clipboard;
    try {
        clipboard.setBitmap(capture);
    } catch (const Exception& error) {
        std::printf("%s\n", error.what());
        return 3;
    }
    return writePpm(capture, argv[2]) ? 0 : 1;
}

int clipboardGetCommand(int argc, char** argv)
{
    if (argc < 3) return 2;
    Win32Clipboard clipboard;
    if (!clipboard.hasBitmap()) {
        std::printf("none\n");
        return 3;
    }
    try {
        return writePpm(clipboard.bitmap(), argv[2]) ? 0 : 1;
    } catch (const Exception& error) {
        std::printf("%s\n", error.what());
        return 3;
    }
}

// A program that stays on the desktop until a line comes on standard input: Wine
// closes a desktop, and the clipboard with it, once its last program has gone.
int stayCommand()
{
    HWND window = ::CreateWindowExW(0, L"STATIC", L"Pixalune probe", 0, 0, 0, 0, 0, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    if (!window) return 1;
    std::printf("staying\n");
    std::fflush(stdout);
    char line[8];
    std::fgets(line, sizeof line, stdin);
    ::DestroyWindow(window);
    return 0;
}

// Another program keeping the clipboard open until a line comes on standard input.
int clipboardHoldCommand()
{
    if (!::OpenClipboard(nullptr)) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    char line[8];
    std::fgets(line, sizeof line, stdin);
    ::CloseClipboard();
    return 0;
}

const char* commandWord(CaptureCommand command)
{
    switch (command) {
    case CaptureCommand::Screen: return "screen";
    case CaptureCommand::Window: return "window";
    case CaptureCommand::Selection: return "selection";
    case CaptureCommand::ShowWindow: return "show";
    }
    return "?";
}

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::printf("\n");
    std::fflush(stdout);
}

// Runs the message loop until a line comes on standard input.
void loopUntilInput()
{
    const DWORD loopThread = ::GetCurrentThreadId();
    std::thread([loopThread] {
        char line[8];
        std::fgets(line, sizeof line, stdin);
        ::PostThreadMessageW(loopThread, WM_QUIT, 0, 0);
    }).detach();
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// What the resident program does without its windows: the capture keys and the
// tray icon, each press and click reported on standard output. A window of its
// own takes the focus, since Wine delivers keys only to its own windows.
int residentCommand()
{
    HWND focus = plainWindow(40, 60, 160, 100, RGB(0x90, 0x30, 0xB0));
    ::SetForegroundWindow(focus);
    Win32Hotkeys hotkeys;
    hotkeys.registerCaptureHotkeys([](CaptureCommand c) { say("hotkey %s", commandWord(c)); },
                                   [](CaptureCommand c) { say("refused %s", commandWord(c)); });
    Win32Tray tray;
    tray.showIcon("Pixalune", [](TrayClick click, TrayPoint at) {
        say("click %s %d %d", click == TrayClick::Left ? "left" : "right", at ? at->x : -1, at ? at->y : -1);
    });
    say("ready %d", tray.hostAvailable() ? 1 : 0);
    loopUntilInput();
    ::DestroyWindow(focus);
    return 0;
}

// A second copy asking for the same keys.
int hotkeysCommand()
{
    Win32Hotkeys hotkeys;
    hotkeys.registerCaptureHotkeys([](CaptureCommand c) { say("hotkey %s", commandWord(c)); },
                                   [](CaptureCommand c) { say("refused %s", commandWord(c)); });
    return 0;
}

// A framed window of its own in front: the frame the screen reports for the window
// in front, and the window's picture as Alt+Print takes it, written where the test
// reads it; then it waits for a line on standard input.
int frameCommand(int argc, char** argv)
{
    if (argc < 3) return 2;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = plainWindowProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = ::CreateSolidBrush(RGB(0xE0, 0xC0, 0x20));
    windowClass.lpszClassName = L"PixaluneFramedWindow";
    ::RegisterClassW(&windowClass);
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"Pixalune framed probe",
                                    WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 90, 260, 180, nullptr, nullptr,
                                    windowClass.hInstance, nullptr);
    if (!window) return 1;
    ::SetForegroundWindow(window);
    if (!pumpUntil([window] { return ::GetForegroundWindow() == window; }, 20000)) {
        say("not in front");
        return 1;
    }
    // Until the window manager has framed it and the frame stays put.
    RECT last{};
    int steady = 0;
    pumpUntil([&] {
        RECT now{};
        ::GetWindowRect(window, &now);
        steady = std::memcmp(&now, &last, sizeof now) == 0 ? steady + 1 : 0;
        last = now;
        return steady >= 10;
    }, 10000);
    Win32Screen screen;
    const auto frame = screen.foregroundWindowFrame();
    if (!frame) return 1;
    const bool written = writePpm(GrabForegroundWindow(screen, false).bitmap, argv[2]);
    say("frame %d %d %d %d", frame->left, frame->top, frame->right, frame->bottom);
    char line[8];
    std::fgets(line, sizeof line, stdin);
    ::DestroyWindow(window);
    return written ? 0 : 1;
}

// The dialog of this process titled `title` once it shows, within 30 s.
HWND waitForDialog(const wchar_t* title)
{
    HWND dialog = nullptr;
    for (int i = 0; i < 600 && !dialog; ++i) {
        dialog = ::FindWindowW(L"#32770", title);
        DWORD owner = 0;
        if (dialog) ::GetWindowThreadProcessId(dialog, &owner);
        if (owner != ::GetCurrentProcessId()) dialog = nullptr;
        if (!dialog) ::Sleep(50);
    }
    return dialog;
}

std::string controlText(HWND dialog, int id)
{
    wchar_t text[256] = {};
    ::GetDlgItemTextW(dialog, id, text, 255);
    return utf8FromWide(text);
}

// A message box of the given kind and buttons: its buttons' texts once it shows,
// then the answer the test gave it through X.
int messageCommand(int argc, char** argv)
{
    if (argc < 4) return 2;
    const std::string kind = argv[2];
    const MessageKind messageKind = kind == "error"          ? MessageKind::Error
                                    : kind == "warning"      ? MessageKind::Warning
                                    : kind == "confirmation" ? MessageKind::Confirmation
                                                             : MessageKind::Information;
    const bool yesNo = std::strcmp(argv[3], "yesno") == 0;
    const wchar_t* title = messageKind == MessageKind::Error          ? L"Erreur"
                           : messageKind == MessageKind::Warning      ? L"Avertissement"
                           : messageKind == MessageKind::Confirmation ? L"Confirmation"
                                                                      : L"Information";
    std::thread watcher([title] {
        HWND box = waitForDialog(title);
        if (!box) {
            say("no box");
            return;
        }
        say("box %s|%s|%s", controlText(box, IDOK).c_str(), controlText(box, IDYES).c_str(),
            controlText(box, IDNO).c_str());
    });
    Win32Dialogs dialogs;
    const MessageAnswer answer = dialogs.showMessage("Écrire où ? é à ç", messageKind,
                                                     yesNo ? MessageButtons::YesNo : MessageButtons::Ok);
    watcher.join();
    say("answer %s", answer == MessageAnswer::Yes ? "yes" : answer == MessageAnswer::No ? "no" : "ok");
    return 0;
}

// The save dialog on the Save command's filters, starting at filter `argv[3]` with
// the name `argv[2]`: the filters it lists once it shows; then its OK or Cancel
// button is pressed (`argv[4]`: accept or cancel), and what it gave is reported.
int saveDialogCommand(int argc, char** argv)
{
    if (argc < 5) return 2;
    const WPARAM button = std::strcmp(argv[4], "accept") == 0 ? IDOK : IDCANCEL;
    std::thread watcher([button] {
        HWND dialog = nullptr;
        for (int i = 0; i < 600 && !dialog; ++i) {
            dialog = ::FindWindowW(L"#32770", nullptr);
            DWORD owner = 0;
            if (dialog) ::GetWindowThreadProcessId(dialog, &owner);
            if (owner != ::GetCurrentProcessId() || !::IsWindowVisible(dialog)) dialog = nullptr;
            if (!dialog) ::Sleep(50);
        }
        if (!dialog) {
            say("no dialog");
            return;
        }
        // The file-type list of the Explorer-style dialog (cmb1).
        HWND types = ::GetDlgItem(dialog, 0x470);
        std::string listed;
        const LRESULT count = types ? ::SendMessageW(types, CB_GETCOUNT, 0, 0) : 0;
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t item[128] = {};
            if (::SendMessageW(types, CB_GETLBTEXTLEN, i, 0) < 127) ::SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
            listed += (i ? "|" : "") + utf8FromWide(item);
        }
        say("filters %s", listed.c_str());
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, static_cast<int>(button))));
    });
    Win32Dialogs dialogs;
    SaveDialogSettings settings{argv[2], std::atoi(argv[3]), SaveDialogFilter};
    const bool chosen = dialogs.runSaveDialog(settings);
    watcher.join();
    if (chosen)
        say("chosen %d %s", settings.filterIndex, settings.fileName.c_str());
    else
        say("cancelled");
    return 0;
}

// The running copy's end of the capture command: each request reported, then
// answered as the test expects of each word (screen done, window failed with the
// clipboard's message, selection left for the listener to answer).
int listenCommand()
{
    std::string error;
    auto listener = CapturePipeListener::start(
        capturePipeName(),
        [](CaptureCommand c, const CapturePipeListener::Answer& answer) {
            say("run %s", commandWord(c));
            if (c == CaptureCommand::Screen) answer({});
            if (c == CaptureCommand::Window) answer(EClipboardException().what());
        },
        error);
    if (!listener) {
        say("not listening: %s", error.c_str());
        return 3;
    }
    say("listening %s", utf8FromWide(capturePipeName()).c_str());
    loopUntilInput();
    return 0;
}

// `pixalune --capture WORD` as the command line runs it.
int captureCommand(int argc, char** argv)
{
    const auto command = argc > 2 ? captureCommandFromWord(argv[2]) : std::nullopt;
    if (!command) return 2;
    return runCaptureClient(*command);
}

// A request line as given, and the reply, for what the protocol refuses.
int rawRequestCommand(int argc, char** argv)
{
    if (argc < 3) return 2;
    HANDLE pipe = ::CreateFileW(capturePipeName().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return 1;
    const std::string request = std::string(argv[2]) + "\n";
    DWORD moved = 0;
    ::WriteFile(pipe, request.data(), static_cast<DWORD>(request.size()), &moved, nullptr);
    char reply[512] = {};
    ::ReadFile(pipe, reply, sizeof reply - 1, &moved, nullptr);
    ::CloseHandle(pipe);
    std::printf("%s", reply);
    return 0;
}

// What Explorer tells every top-level window when it starts again.
int taskbarCreatedCommand()
{
    return ::PostMessageW(HWND_BROADCAST, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Every service sees the display's own pixels, as the program will once its
    // manifest declares it aware of each monitor's scale.
    ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const std::string command = argc > 1 ? argv[1] : "";
    int status = 2;
    if (command == "screen") status = screenCommand(argc, argv);
    if (command == "pointer") status = pointerCommand(argc, argv);
    if (command == "clipboard-set") status = clipboardSetCommand(argc, argv);
    if (command == "clipboard-get") status = clipboardGetCommand(argc, argv);
    if (command == "resident") status = residentCommand();
    if (command == "hotkeys") status = hotkeysCommand();
    if (command == "taskbar-created") status = taskbarCreatedCommand();
    if (command == "frame") status = frameCommand(argc, argv);
    if (command == "message") status = messageCommand(argc, argv);
    if (command == "save-dialog") status = saveDialogCommand(argc, argv);
    if (command == "listen") status = listenCommand();
    if (command == "capture") status = captureCommand(argc, argv);
    if (command == "raw-request") status = rawRequestCommand(argc, argv);
    if (command == "stay") status = stayCommand();
    if (command == "clipboard-hold") status = clipboardHoldCommand();
    std::fflush(stdout);
    return status;
}
