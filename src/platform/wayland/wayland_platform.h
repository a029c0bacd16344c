// The platform on a Wayland session. The screen, the clipboard and the capture keys
// are Wayland's own (wayland_screen, wayland_clipboard; no program may take global
// keys there, so the compositor's bindings run `pixalune --capture ...`); the
// services that are plain Qt (the message box, the save and print dialogs, the
// printer, the instance lock) come from src/platform/qt/. The tray icon is a
// StatusNotifierItem of our own (src/platform/dbus/), which keeps the position the
// host passes with each click: the pointer cannot be read there. A Wayland client places none of its windows and learns nothing
// of their frames: the window manager's services are left to the compositor.
#pragma once

#include <QMetaObject>
#include <QSocketNotifier>

#include <memory>
#include <string>

#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_printer.h"
#include "platform/qt/qt_process.h"
#include "platform/portal/portal_hotkeys.h"
#include "platform/dbus/status_notifier_item.h"
#include "platform/wayland/wayland_clipboard.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_screen.h"

namespace pixalune {

class WaylandPlatform final : public QtPlatform, private Hotkeys, private WindowManager {
public:
    // Connects to the compositor; throws Exception when there is none.
    // `programIcon` draws the tray icon; the windows own the program's pictures.
    explicit WaylandPlatform(QIcon (*programIcon)());
    ~WaylandPlatform() override;

    Screen& screen() override { return *screen_; }
    Clipboard& clipboard() override { return *clipboard_; }
    Hotkeys& hotkeys() override { return *this; }
    Tray& tray() override { return tray_; }
    Dialogs& dialogs() override { return dialogs_; }
    Printer& printer() override { return printer_; }
    Process& process() override { return process_; }
    WindowManager& windowManager() override { return *this; }
    void setDialogOwner(QWidget* owner) override { dialogs_.setOwner(owner); }
    void setInterfaceLanguage(Language language) override;

    // "capture: ...; clipboard: ..." for the start-up line on standard error.
    std::string describe() const;
    bool canCapture() const;
    bool clipboardWithoutFocus() const { return clipboard_->usesDataControl(); }
    bool trayHostAvailable() const { return tray_.hostAvailable(); }

private:
    // Hotkeys
    // Wayland gives no program the keys pressed for other windows: they are asked of
    // the desktop's GlobalShortcuts portal where one runs (KDE, GNOME, Hyprland), once
    // the start-up is over and its language known; elsewhere none is taken, and the
    // compositor's own bindings run `pixalune --capture ...` instead.
    void registerCaptureHotkeys(std::function<void(CaptureCommand)> receiver,
                                std::function<void(CaptureCommand)> refused) override;
    void unregisterCaptureHotkeys() override;

    // Window manager: the compositor keeps these to itself.
    void keepOffTaskbar(std::uintptr_t) override {}
    std::optional<FrameExtents> frameExtents(std::uintptr_t) override { return std::nullopt; }
    void stackBelow(std::uintptr_t, std::uintptr_t) override {}
    void focusUnmanagedWindow(std::uintptr_t) override {}
    bool placesWindows() override { return false; }
    bool releaseMayPrecedeItsMotion() override { return true; }

    void readEvents();
    void publishPendingCapture();
    // Where a click the tray host reports at (x, y) of the desktop lands on the screen.
    TrayPoint trayClickOnScreen(int x, int y);

    QtProcess process_;
    StatusNotifierTray tray_;
    QtPrinter printer_;
    QtDialogs dialogs_;
    std::unique_ptr<WaylandConnection> connection_;
    std::unique_ptr<WaylandScreen> screen_;
    QtClipboard qtClipboard_;
    std::unique_ptr<WaylandClipboard> clipboard_;
    std::unique_ptr<QSocketNotifier> events_;
    QMetaObject::Connection focusWatch_;
    PortalHotkeys portalHotkeys_;
    bool portalKeysStarted_ = false;
    // Guards the deferred binding against a platform ended before it ran.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool connectionLossReported_ = false;
};

}  // namespace pixalune
