// The notification-area icon as a StatusNotifierItem of our own on the session
// bus, for the Wayland platform. Qt's tray icon speaks the same protocol but drops
// the position the host passes with each click, and a Wayland program cannot read
// the pointer outside its own windows: this item keeps it, so that the exit panel
// opens where the icon was clicked.
//
// The item owns org.kde.StatusNotifierItem-PID-1 with its object at
// /StatusNotifierItem and registers that name with org.kde.StatusNotifierWatcher,
// again each time a watcher (re)appears on the bus. It has no menu: a host asks
// for the context request (ContextMenu) and the program shows its own panel.
// Clicks reach the program from the event loop, after the host's call has been
// answered, so that a message box opened by a click never holds the host waiting.
#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/tray.h"

namespace pixalune {

// One picture of the icon as the protocol carries it: ARGB32, each pixel in
// network byte order (D-Bus signature (iiay)).
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using SniPixmaps = QList<SniPixmap>;

// The tool tip: icon name, icon pictures, title, description ((sa(iiay)ss)).
struct SniToolTip {
    QString iconName;
    SniPixmaps icon;
    QString title;
    QString description;
};

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip);

// Every size of `icon`, as the protocol carries pictures.
SniPixmaps sniPixmapsOf(const QIcon& icon);

}  // namespace pixalune

Q_DECLARE_METATYPE(pixalune::SniPixmap)
Q_DECLARE_METATYPE(pixalune::SniToolTip)

namespace pixalune {

inline constexpr const char* kStatusNotifierWatcher = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kStatusNotifierItemPath = "/StatusNotifierItem";

// The object the host talks to: its D-Bus properties and methods, nothing more.
class StatusNotifierItemObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QList<pixalune::SniPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(pixalune::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)

public:
    // `press` gets each press the host reports, with the host's position.
    using Press = std::function<void(TrayClick, int x, int y)>;
    StatusNotifierItemObject(const QString& toolTip, SniPixmaps icon, Press press, QObject* parent = nullptr);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("pixalune"); }
    QString title() const { return QStringLiteral("Pixalune"); }
    QString status() const { return QStringLiteral("Active"); }
    // No themed name: the pictures are the program's own, installed or not.
    QString iconName() const { return QString(); }
    SniPixmaps iconPixmap() const { return icon_; }
    SniToolTip toolTip() const { return {QString(), icon_, toolTip_, QString()}; }
    bool itemIsMenu() const { return false; }

public slots:
    // The left click.
    void Activate(int x, int y);
    // The middle click: not a click the program acts on.
    void SecondaryActivate(int x, int y);
    // The right click.
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);

signals:
    // Declared for the hosts that read the interface; the icon, tip and status never change.
    void NewTitle();
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    QString toolTip_;
    SniPixmaps icon_;
    Press press_;
};

class StatusNotifierTray final : public Tray {
public:
    // Maps the position a host passes with a click (the desktop's coordinates) to
    // the program's screen coordinates; none leaves the position to the program.
    using PlaceClick = std::function<TrayPoint(int x, int y)>;

    // `icon` is asked for when the icon is first shown (a picture needs the application).
    StatusNotifierTray(QDBusConnection bus, QIcon (*icon)(), PlaceClick place);
    ~StatusNotifierTray() override;

    void showIcon(const std::string& toolTip, TrayReceiver receiver) override;
    void removeIcon() override;

    // Whether a host shows items now: a watcher is on the bus and says a host is registered.
    bool hostAvailable() const override;
    // The bus name the item owns while shown ("org.kde.StatusNotifierItem-PID-1").
    QString serviceName() const { return serviceName_; }
    // The object on the bus while the icon is shown, else null.
    StatusNotifierItemObject* object() const { return object_.get(); }

private:
    void registerWithWatcher();
    void deliver(TrayClick click, int x, int y);

    QDBusConnection bus_;
    QIcon (*icon_)();
    PlaceClick place_;
    QString serviceName_;
    TrayReceiver receiver_;
    std::unique_ptr<StatusNotifierItemObject> object_;
    std::unique_ptr<QDBusServiceWatcher> watcherComes_;
    // Where clicks wait for the event loop: lives as long as the tray.
    QObject clickContext_;
    // Guards clicks waiting in the event loop against an item removed before they run.
    std::shared_ptr<bool> shown_;
    bool refusalReported_ = false;
};

}  // namespace pixalune
