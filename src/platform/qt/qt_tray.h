// The notification-area icon through Qt's QSystemTrayIcon, which speaks the X11
// tray protocol or StatusNotifierItem on D-Bus, whichever the session's host
// understands. Only a press of the left or the right button on it reaches the
// program; without a tray host there is simply no icon and the program runs on.
#pragma once

#include <QIcon>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <optional>

#include "platform/tray.h"

namespace pixalune {

// A press of the left button (Qt's trigger) or of the right one (its context
// request); none for the others (double and middle clicks).
std::optional<TrayClick> trayClickOf(QSystemTrayIcon::ActivationReason reason);

class QtTray final : public Tray {
public:
    // `icon` is asked for when the icon is first shown (a picture needs the application).
    explicit QtTray(QIcon (*icon)()) : icon_(icon) {}

    void showIcon(const std::string& toolTip, TrayReceiver receiver) override;
    void removeIcon() override;
    bool hostAvailable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

private:
    QIcon (*icon_)();
    std::unique_ptr<QSystemTrayIcon> shown_;
    TrayReceiver receiver_;
};

}  // namespace pixalune
