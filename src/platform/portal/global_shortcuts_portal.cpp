#include "platform/portal/global_shortcuts_portal.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QSet>

#include "i18n/portal_texts.h"
#include "platform/portal/portal_request.h"

namespace pixalune {

// One entry of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

}  // namespace pixalune

Q_DECLARE_METATYPE(pixalune::PortalShortcut)
Q_DECLARE_METATYPE(pixalune::PortalShortcutList)

namespace pixalune {

namespace {

constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";

void registerShortcutTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<PortalShortcutList>();
        return true;
    }();
    (void)registered;
}

// The session handle from CreateSession's results: a string by the documentation,
// an object path from some portals.
QString sessionHandleOf(const QVariantMap& results)
{
    const QVariant handle = results.value("session_handle");
    if (handle.canConvert<QDBusObjectPath>() && handle.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return handle.value<QDBusObjectPath>().path();
    return handle.toString();
}

QSet<QString> shortcutIdsOf(const QVariantMap& results)
{
    QSet<QString> ids;
    const QVariant value = results.value("shortcuts");
    if (!value.canConvert<QDBusArgument>()) return ids;
    PortalShortcutList shortcuts;
    value.value<QDBusArgument>() >> shortcuts;
    for (const PortalShortcut& shortcut : shortcuts) ids.insert(shortcut.id);
    return ids;
}

PortalShortcutList ourShortcuts(Language language)
{
    auto entry = [&](const char* id, bool window, const char* trigger) {
        QVariantMap properties;
        properties.insert("description", QString::fromStdString(shortcutDescription(window, language)));
        properties.insert("preferred_trigger", QString::fromLatin1(trigger));
        return PortalShortcut{QString::fromLatin1(id), properties};
    };
    return {entry(kCaptureScreenShortcut, false, "Print"), entry(kCaptureWindowShortcut, true, "ALT+Print")};
}

QString whyNot(const PortalResponse& response, const char* step)
{
    switch (response.outcome) {
    case PortalResponse::NoService: return QStringLiteral("no desktop portal on the session bus");
    case PortalResponse::CallFailed: return QStringLiteral("%1 failed: %2").arg(step, response.error);
    case PortalResponse::NoAnswer: return QStringLiteral("%1 got no answer").arg(step);
    case PortalResponse::Answered: break;
    }
    return response.code == 1 ? QStringLiteral("%1 was cancelled").arg(step)
                               : QStringLiteral("%1 was refused").arg(step);
}

}  // namespace

GlobalShortcutsPortal::GlobalShortcutsPortal(QDBusConnection connection) : connection_(std::move(connection))
{
    registerShortcutTypes();
}

GlobalShortcutsPortal::~GlobalShortcutsPortal() { stop(); }

bool GlobalShortcutsPortal::available() const
{
    // Only a portal already running counts: starting one on demand can take the
    // bus's whole timeout on a session that has none of its back ends.
    QDBusConnectionInterface* bus = connection_.interface();
    if (!connection_.isConnected() || !bus || !bus->isServiceRegistered(kPortalService).value()) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(kPortalService, kPortalPath, "org.freedesktop.DBus.Properties", "Get");
    get << QString::fromLatin1(kInterface) << QStringLiteral("version");
    const QDBusMessage reply = connection_.call(get, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

QString GlobalShortcutsPortal::start(Language language, std::function<void(CaptureCommand)> receiver,
                                     std::chrono::milliseconds timeout)
{
    stop();
    boundNothing_ = false;
    QVariantMap sessionOptions;
    sessionOptions.insert("session_handle_token", newPortalToken());
    const PortalResponse created = callPortal(connection_, kInterface, "CreateSession", {sessionOptions}, timeout);
    if (created.outcome != PortalResponse::Answered || created.code != 0) return whyNot(created, "CreateSession");
    const QString session = sessionHandleOf(created.results);
    if (session.isEmpty()) return QStringLiteral("CreateSession gave no session");

    // Listen before binding: a key pressed right after the user accepts counts.
    session_ = session;
    receiver_ = std::move(receiver);
    connection_.connect(kPortalService, kPortalPath, kInterface, "Activated", this,
                        SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));

    const QVariant sessionPath = QVariant::fromValue(QDBusObjectPath(session));
    const PortalResponse listed = callPortal(connection_, kInterface, "ListShortcuts", {sessionPath, QVariantMap()}, timeout);
    const QSet<QString> known = listed.outcome == PortalResponse::Answered && listed.code == 0
        ? shortcutIdsOf(listed.results) : QSet<QString>();
    if (known.contains(kCaptureScreenShortcut) && known.contains(kCaptureWindowShortcut)) return QString();

    const PortalResponse bound = callPortal(
        connection_, kInterface, "BindShortcuts",
        {sessionPath, QVariant::fromValue(ourShortcuts(language)), QString(), QVariantMap()}, timeout);
    if (bound.outcome != PortalResponse::Answered || bound.code != 0) {
        const QString why = whyNot(bound, "BindShortcuts");
        stop();
        return why;
    }
    // The session stays open either way: keys the user binds later in the desktop's
    // settings are delivered to it.
    const PortalResponse relisted =
        callPortal(connection_, kInterface, "ListShortcuts", {sessionPath, QVariantMap()}, timeout);
    if (relisted.outcome == PortalResponse::Answered && relisted.code == 0) {
        const QSet<QString> bound = shortcutIdsOf(relisted.results);
        boundNothing_ = !bound.contains(kCaptureScreenShortcut) && !bound.contains(kCaptureWindowShortcut);
    }
    return QString();
}

void GlobalShortcutsPortal::stop()
{
    if (session_.isEmpty()) return;
    connection_.disconnect(kPortalService, kPortalPath, kInterface, "Activated", this,
                           SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    connection_.call(QDBusMessage::createMethodCall(kPortalService, session_, "org.freedesktop.portal.Session", "Close"),
                     QDBus::NoBlock);
    session_.clear();
    receiver_ = nullptr;
}

void GlobalShortcutsPortal::onActivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong,
                                        const QVariantMap&)
{
    if (session.path() != session_ || !receiver_) return;
    if (shortcutId == QLatin1String(kCaptureScreenShortcut)) receiver_(CaptureCommand::Screen);
    else if (shortcutId == QLatin1String(kCaptureWindowShortcut)) receiver_(CaptureCommand::Window);
}

}  // namespace pixalune
