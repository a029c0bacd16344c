#include "platform/portal/screenshot_permission.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QMap>
#include <QStringList>

namespace pixalune {

namespace {

constexpr const char* kStoreService = "org.freedesktop.impl.portal.PermissionStore";
constexpr const char* kStorePath = "/org/freedesktop/impl/portal/PermissionStore";
constexpr int kStoreTimeoutMs = 2000;

const QStringList& ourApplicationIds()
{
    static const QStringList ids{QString(), QStringLiteral("fr.orvandine.pixalune")};
    return ids;
}

}  // namespace

ScreenshotPermission storedScreenshotPermission(const QDBusConnection& connection)
{
    if (!connection.isConnected()) return ScreenshotPermission::Unknown;
    QDBusMessage lookup = QDBusMessage::createMethodCall(kStoreService, kStorePath, kStoreService, "Lookup");
    lookup << QStringLiteral("screenshot") << QStringLiteral("screenshot");
    const QDBusMessage reply = connection.call(lookup, QDBus::Block, kStoreTimeoutMs);
    // No table yet (nobody was ever asked) comes back as an error too.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return ScreenshotPermission::Unknown;
    const QVariant first = reply.arguments().constFirst();
    if (!first.canConvert<QDBusArgument>()) return ScreenshotPermission::Unknown;
    QMap<QString, QStringList> permissions;
    first.value<QDBusArgument>() >> permissions;

    bool allowed = false;
    for (const QString& id : ourApplicationIds()) {
        const auto found = permissions.constFind(id);
        if (found == permissions.constEnd()) continue;
        if (found->contains(QStringLiteral("no"))) return ScreenshotPermission::Denied;
        if (found->contains(QStringLiteral("yes"))) allowed = true;
    }
    return allowed ? ScreenshotPermission::Allowed : ScreenshotPermission::Unknown;
}

}  // namespace pixalune
