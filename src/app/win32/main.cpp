// pixalune.exe until its windows exist: the resident capturer. One copy per user
// (the named mutex); Print captures the screen and Alt+Print the window in front,
// into the clipboard; a press on the tray icon captures the screen too, and the
// right button's menu ends the program; `pixalune --capture ...` reaches it through
// the capture pipe. --help, --version and --capture answer as on Linux.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/quick_answers.h"
#include "app/single_instance_message.h"
#include "capture/grabber.h"
#include "errors/errors.h"
#include "i18n/language_setting.h"
#include "output/win32/wide_path.h"
#include "platform/win32/capture_pipe.h"
#include "platform/win32/win32_clipboard.h"
#include "platform/win32/win32_hotkeys.h"
#include "platform/win32/win32_process.h"
#include "platform/win32/win32_screen.h"
#include "platform/win32/win32_tray.h"

namespace {

using namespace pixalune;

constexpr UINT_PTR kExitMenuItem = 1;

void showMessage(const std::string& text, const wchar_t* title, UINT icon)
{
    ::MessageBoxW(nullptr, wideFromUtf8(text).value_or(L"").c_str(), title, MB_OK | icon | MB_SETFOREGROUND);
}

class ResidentCapturer {
public:
    explicit ResidentCapturer(Language language) : language_(language) {}

    void start()
    {
        hotkeys_.registerCaptureHotkeys([this](CaptureCommand c) { runReported(c); }, nullptr);
        tray_.showIcon("Pixalune", [this](TrayClick click, TrayPoint at) { onTrayClick(click, at); });
        std::string error;
        listener_ = CapturePipeListener::start(
            capturePipeName(), [this](CaptureCommand c, const CapturePipeListener::Answer& answer) {
                answer(run(c));
            },
            error);
        if (!listener_) std::fprintf(stderr, "pixalune: pixalune --capture will not reach this copy: %s\n", error.c_str());
    }

private:
    // The capture into the clipboard; the error's message, empty when it went well.
    std::string run(CaptureCommand command)
    {
        try {
            switch (command) {
            case CaptureCommand::Screen:
                HandOverToClipboard(clipboard_, GrabWholeScreen(screen_, false));
                return {};
            case CaptureCommand::Window:
                HandOverToClipboard(clipboard_, GrabForegroundWindow(screen_, false).bitmap);
                return {};
            case CaptureCommand::Selection:
                return "the selection needs the program's windows, which this Windows build does not have yet";
            case CaptureCommand::ShowWindow:
                return {};
            }
        } catch (const Exception& error) {
            return error.what();
        }
        return {};
    }

    // From a key or the tray: an error is shown in a box, as the program shows its errors.
    void runReported(CaptureCommand command)
    {
        const std::string failure = run(command);
        if (!failure.empty()) showMessage(failure, L"Erreur", MB_ICONERROR);
    }

    void onTrayClick(TrayClick click, TrayPoint at)
    {
        runReported(CaptureCommand::Screen);
        if (click == TrayClick::Right) offerExit(at.value_or(screen_.cursorPosition()));
    }

    // The exit panel's place: its bottom-right corner at the pointer.
    void offerExit(Point at)
    {
        HMENU menu = ::CreatePopupMenu();
        ::AppendMenuW(menu, MF_STRING, kExitMenuItem, language_ == Language::French ? L"Quitter Pixalune" : L"Exit");
        HWND owner = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                       ::GetModuleHandleW(nullptr), nullptr);
        ::SetForegroundWindow(owner);
        const UINT chosen = ::TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_BOTTOMALIGN | TPM_RETURNCMD | TPM_NONOTIFY,
                                             at.x, at.y, 0, owner, nullptr);
        ::DestroyWindow(owner);
        ::DestroyMenu(menu);
        if (chosen == kExitMenuItem) ::PostQuitMessage(0);
    }

    Language language_;
    Win32Screen screen_;
    Win32Clipboard clipboard_;
    Win32Hotkeys hotkeys_;
    Win32Tray tray_;
    std::unique_ptr<CapturePipeListener> listener_;
};

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(utf8FromWide(argv[i]));
    const CommandLine commandLine = parseCommandLine(args);
    if (const auto status = answerWithoutWindows(commandLine)) return *status;

    Win32Process process;
    if (!process.acquireInstanceLock("MonMutexProject1")) {
        showMessage(pixalune::kSingleInstanceMessage, L"Information", MB_ICONINFORMATION);
        return 0;
    }
    ResidentCapturer capturer(startupLanguage(process.settingsFilePath()));
    capturer.start();
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
