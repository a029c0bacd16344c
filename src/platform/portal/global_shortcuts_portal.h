// The capture keys on desktops that give global keys only through the
// GlobalShortcuts portal (KDE Plasma, recent GNOME, Hyprland).
#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <functional>

#include "i18n/language.h"
#include "platform/hotkeys.h"

namespace pixalune {

// Shortcut ids the portal stores for us; the desktop's settings show their descriptions.
inline constexpr const char* kCaptureScreenShortcut = "capture-screen";
inline constexpr const char* kCaptureWindowShortcut = "capture-window";

class GlobalShortcutsPortal : public QObject {
    Q_OBJECT
public:
    explicit GlobalShortcutsPortal(QDBusConnection connection = QDBusConnection::sessionBus());
    ~GlobalShortcutsPortal() override;

    // Whether the portal running on the bus offers global shortcuts.
    bool available() const;

    // Opens a session and delivers each activation of our two shortcuts to
    // `receiver`. The shortcuts are bound (the desktop asks the user, with their
    // preferred keys Print and Alt+Print) only when the portal does not already
    // hold them from an earlier run, so the user is asked once. Returns an empty
    // string on success, else why the keys are not available (for one line on
    // standard error).
    QString start(Language language, std::function<void(CaptureCommand)> receiver,
                  std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Closes the session: no activation is delivered after this.
    void stop();
    // After a start that succeeded: the desktop accepted the shortcuts but its
    // session lists none of them as bound (KDE Plasma 5.27 sends the user to its
    // settings and binds nothing), so no press can come until the user binds them.
    bool boundNothing() const { return boundNothing_; }

private slots:
    void onActivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp,
                     const QVariantMap& options);

private:
    QDBusConnection connection_;
    QString session_;
    std::function<void(CaptureCommand)> receiver_;
    bool boundNothing_ = false;
};

}  // namespace pixalune
