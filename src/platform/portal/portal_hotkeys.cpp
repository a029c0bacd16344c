#include "platform/portal/portal_hotkeys.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <cstdio>

#include "i18n/desktop_texts.h"
#include "platform/portal/global_shortcuts_portal.h"
#include "platform/portal/portal_request.h"

namespace pixalune {

PortalHotkeys::PortalHotkeys(QDBusConnection connection)
    : connection_(connection), portal_(std::make_unique<GlobalShortcutsPortal>(connection))
{
}

PortalHotkeys::~PortalHotkeys() { stopWaiting(); }

bool PortalHotkeys::available() const { return portal_->available(); }

void PortalHotkeys::registerCaptureHotkeys(std::function<void(CaptureCommand)> receiver,
                                           std::function<void(CaptureCommand)> refused)
{
    const QString why = portal_->start(language_, std::move(receiver));
    started_ = true;
    if (why.isEmpty()) {
        // Said once for the program's run, however often the keys are registered again.
        static bool told = false;
        if (portal_->boundNothing() && !told) {
            told = true;
            std::fprintf(stderr, "%s\n", unboundShortcutsAdvice(sessionDesktopFamily()).c_str());
        }
        return;
    }
    std::fprintf(stderr,
                 "pixalune: the desktop's global shortcuts are not available (%s); bind "
                 "`pixalune --capture screen` and `pixalune --capture window` to keys in the desktop's settings\n",
                 why.toLocal8Bit().constData());
    if (!refused) return;
    refused(CaptureCommand::Screen);
    refused(CaptureCommand::Window);
}

void PortalHotkeys::registerWhenOffered(std::function<void(CaptureCommand)> receiver,
                                        std::function<void(CaptureCommand)> refused)
{
    stopWaiting();
    started_ = false;
    if (available()) {
        registerCaptureHotkeys(std::move(receiver), std::move(refused));
        return;
    }
    // A portal the session starts after us is taken when its name appears.
    appearance_ = std::make_unique<QDBusServiceWatcher>(kPortalService, connection_,
                                                        QDBusServiceWatcher::WatchForRegistration);
    QObject::connect(appearance_.get(), &QDBusServiceWatcher::serviceRegistered, appearance_.get(), [this, receiver] {
        if (!available()) return;
        stopWaiting();
        registerCaptureHotkeys(receiver, nullptr);
    });

    QDBusConnectionInterface* bus = connection_.interface();
    const bool startable = connection_.isConnected() && bus &&
                           bus->activatableServiceNames().value().contains(kPortalService);
    if (!startable) {
        if (refused) {
            refused(CaptureCommand::Screen);
            refused(CaptureCommand::Window);
        }
        return;
    }
    // Started without blocking the loop: a portal without back ends may take the
    // bus's whole timeout to fail.
    QDBusMessage start = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                        "org.freedesktop.DBus", "StartServiceByName");
    start << QString::fromLatin1(kPortalService) << 0u;
    starting_ = std::make_unique<QDBusPendingCallWatcher>(connection_.asyncCall(start));
    QObject::connect(starting_.get(), &QDBusPendingCallWatcher::finished, starting_.get(),
                     [this, receiver, refused](QDBusPendingCallWatcher*) {
                         starting_.release()->deleteLater();
                         if (started_) return;
                         if (available()) {
                             stopWaiting();
                             registerCaptureHotkeys(receiver, refused);
                             return;
                         }
                         if (!refused) return;
                         refused(CaptureCommand::Screen);
                         refused(CaptureCommand::Window);
                     });
}

void PortalHotkeys::stopWaiting()
{
    if (appearance_) appearance_.release()->deleteLater();
    starting_.reset();
}

void PortalHotkeys::unregisterCaptureHotkeys()
{
    stopWaiting();
    started_ = false;
    portal_->stop();
}

}  // namespace pixalune
