// The capture keys through the GlobalShortcuts portal, where the desktop offers it.
#pragma once

#include <QDBusConnection>
#include <memory>

#include "i18n/language.h"
#include "platform/hotkeys.h"

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace pixalune {

class GlobalShortcutsPortal;

class PortalHotkeys final : public Hotkeys {
public:
    explicit PortalHotkeys(QDBusConnection connection = QDBusConnection::sessionBus());
    ~PortalHotkeys() override;

    // Whether the session's portal offers global shortcuts.
    bool available() const;
    // The language of the descriptions the desktop's shortcut settings show.
    void setLanguage(Language language) { language_ = language; }

    // Binds Print and Alt+Print through the portal (the desktop asks the user once);
    // when it cannot, one line on standard error says why and how to bind
    // `pixalune --capture` instead, and `refused` runs for both actions. When the
    // desktop accepts but binds nothing, the steps to bind them are said once.
    void registerCaptureHotkeys(std::function<void(CaptureCommand)> receiver,
                                std::function<void(CaptureCommand)> refused) override;
    void unregisterCaptureHotkeys() override;

    // As registerCaptureHotkeys, also when the portal does not run yet: the bus is
    // asked to start it (it is usually started on demand), and a portal that the
    // session starts later is used once it appears. `refused` runs when none can be
    // had now.
    void registerWhenOffered(std::function<void(CaptureCommand)> receiver,
                             std::function<void(CaptureCommand)> refused);

private:
    void stopWaiting();

    QDBusConnection connection_;
    std::unique_ptr<GlobalShortcutsPortal> portal_;
    std::unique_ptr<QDBusServiceWatcher> appearance_;
    std::unique_ptr<QDBusPendingCallWatcher> starting_;
    bool started_ = false;
    Language language_ = Language::French;
};

}  // namespace pixalune
