#include "platform/portal/host_registry.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QMutex>
#include <QSet>
#include <cstdio>

#include "platform/portal/portal_request.h"

namespace pixalune {

namespace {

constexpr int kRegisterTimeoutMs = 5000;

// Errors that mean the portal predates the registry.
bool registryMissing(const QString& errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownObject");
}

// Names the connection for the life of its bus: the unique name is never given twice by
// one bus, but a new bus hands out the same ones again, so the bus's own id goes with it.
QString connectionIdentity(const QDBusConnection& connection)
{
    const QDBusMessage reply = connection.call(
        QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"));
    return reply.arguments().value(0).toString() + connection.baseService();
}

}  // namespace

QString registerWithHostPortal(QDBusConnection connection, const QString& appId)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                       "org.freedesktop.host.portal.Registry", "Register");
    call.setArguments({appId, QVariantMap()});
    const QDBusMessage reply = connection.call(call, QDBus::BlockWithGui, kRegisterTimeoutMs);
    if (reply.type() != QDBusMessage::ErrorMessage || registryMissing(reply.errorName())) return QString();
    return reply.errorName() + ": " + reply.errorMessage();
}

void registerOnceWithHostPortal(QDBusConnection connection)
{
    static QMutex mutex;
    static QSet<QString> registered;
    const QString identity = connectionIdentity(connection);
    {
        QMutexLocker lock(&mutex);
        if (registered.contains(identity)) return;
        registered.insert(identity);
    }
    const QString error = registerWithHostPortal(connection, QString::fromLatin1(kApplicationId));
    if (!error.isEmpty())
        std::fprintf(stderr, "pixalune: the desktop portal did not register the program's id %s: %s\n",
                     kApplicationId, qPrintable(error));
}

}  // namespace pixalune
