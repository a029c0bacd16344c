// The notification-area icon. Only a press of the left or the right button on
// it reaches the program, as 513 and 516; without a tray host there is simply
// no icon and the program runs on.
#include <QSystemTrayIcon>
#include <memory>

#include "platform/x11/x11_platform.h"
#include "ui/widgets/pictures.h"

namespace pixalune {

namespace {

constexpr int kLeftButtonDown = 513;
constexpr int kRightButtonDown = 516;

}  // namespace

struct X11Platform::TrayState {
    std::unique_ptr<QSystemTrayIcon> icon;
    std::function<void(int)> receiver;
};

void X11Platform::StateDeleter::operator()(TrayState* s) const { delete s; }

X11Platform::TrayState& X11Platform::tray()
{
    if (!tray_) tray_.reset(new TrayState);
    return *tray_;
}

void X11Platform::setTrayReceiver(std::function<void(int)> receiver) { tray().receiver = std::move(receiver); }

void X11Platform::trayAdd(const std::string& tip)
{
    TrayState& state = tray();
    state.icon = std::make_unique<QSystemTrayIcon>(programIcon());
    state.icon->setToolTip(QString::fromStdString(tip));
    QObject::connect(state.icon.get(), &QSystemTrayIcon::activated, state.icon.get(),
                     [&state](QSystemTrayIcon::ActivationReason reason) {
                         int message = 0;
                         if (reason == QSystemTrayIcon::Trigger) message = kLeftButtonDown;
                         else if (reason == QSystemTrayIcon::Context) message = kRightButtonDown;
                         if (message && state.receiver) state.receiver(message);
                     });
    state.icon->show();
}

void X11Platform::trayRemove()
{
    TrayState& state = tray();
    if (!state.icon) return;
    state.icon->hide();
    // Later, since the removal may come from inside one of the icon's own clicks.
    state.icon.release()->deleteLater();
}

}  // namespace pixalune
