// The platform on an X11 session: X11 through xcb for the screen, the pointer,
// the capture keys and the window manager; the plain Qt services (clipboard,
// tray icon, dialogs, printer, process) from src/platform/qt/.
// Each X11 service lives in its own file with its own private state:
//   x11_platform.cpp        the services put together, the message box's text for other programs
//   x11_display_sync.cpp    flushing drawings to the screen, focusing unmanaged windows
//   x11_window_manager.cpp  taskbar states, frame size, stacking of the program's windows
//   x11_monitors.cpp        which monitor is the primary screen
//   x11_screen.cpp          screen size and format, grabbing, foreground window, cursor
//   x11_hotkeys.cpp         the capture keys
#pragma once

#include <QWidget>
#include <memory>

#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_printer.h"
#include "platform/qt/qt_process.h"
#include "platform/qt/qt_tray.h"

namespace pixalune {

// The process services; the X server's answer to a request sent after a drawing
// says that the drawing is on the screen.
class X11Process final : public QtProcess {
public:
    void flushDisplay() override;
};

class X11Platform final : public QtPlatform,
                          private Screen,
                          private Hotkeys,
                          private WindowManager {
public:
    // `programIcon` draws the tray icon; the windows own the program's pictures.
    explicit X11Platform(QIcon (*programIcon)());
    ~X11Platform() override;

    Screen& screen() override { return *this; }
    void releaseSpareBuffers() override;
    Clipboard& clipboard() override { return clipboard_; }
    Hotkeys& hotkeys() override { return *this; }
    Tray& tray() override { return tray_; }
    Dialogs& dialogs() override { return dialogs_; }
    Printer& printer() override { return printer_; }
    void setInterfaceLanguage(Language language) override { printer_.setLanguage(language); }
    Process& process() override { return process_; }
    WindowManager& windowManager() override { return *this; }

    void setDialogOwner(QWidget* owner) override { dialogs_.setOwner(owner); }

private:
    // Window manager
    void keepOffTaskbar(std::uintptr_t nativeWindow) override;
    std::optional<FrameExtents> frameExtents(std::uintptr_t nativeWindow) override;
    void stackBelow(std::uintptr_t nativeWindow, std::uintptr_t above) override;
    void focusUnmanagedWindow(std::uintptr_t nativeWindow) override;

    // Screen
    Point origin() override;
    int width() override;
    int height() override;
    int bitsPerPixel() override;
    PixelFormat format() override;
    Bitmap grab(const Rect& area) override;
    std::optional<Rect> foregroundWindowFrame() override;
    std::optional<CursorImage> cursorImage() override;
    Point cursorPosition() override;

    // Hotkeys
    void registerCaptureHotkeys(std::function<void(CaptureCommand)> receiver,
                                std::function<void(CaptureCommand)> refused) override;
    void unregisterCaptureHotkeys() override;

public:
    // Private state of each group, created on first use and deleted by its own file.
    struct ScreenState;
    struct HotkeyState;
    struct SkipStateWatch;
    struct StateDeleter {
        void operator()(ScreenState* state) const;
        void operator()(HotkeyState* state) const;
        void operator()(SkipStateWatch* state) const;
    };
    template <class T>
    using StatePtr = std::unique_ptr<T, StateDeleter>;

private:
    QRect primaryScreenArea();
    ScreenState& screenState();
    HotkeyState& hotkeyState();

    StatePtr<ScreenState> screen_;
    StatePtr<HotkeyState> hotkeys_;
    StatePtr<SkipStateWatch> skipStateWatch_;
    X11Process process_;
    QtClipboard clipboard_;
    QtTray tray_;
    QtPrinter printer_;
    QtDialogs dialogs_;
};

}  // namespace pixalune
