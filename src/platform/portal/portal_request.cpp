#include "platform/portal/portal_request.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>
#include <atomic>

#include "platform/portal/host_registry.h"
#include "platform/portal/portal_picture.h"

namespace pixalune {

namespace {

// Receives the Response signal of one request.
class ResponseReceiver : public QObject {
    Q_OBJECT
public:
    explicit ResponseReceiver(QEventLoop& loop) : loop_(loop) {}
    bool answered = false;
    uint code = 2;
    QVariantMap results;

public slots:
    void onResponse(uint responseCode, const QVariantMap& responseResults)
    {
        answered = true;
        code = responseCode;
        results = responseResults;
        loop_.quit();
    }

private:
    QEventLoop& loop_;
};

bool subscribe(QDBusConnection& connection, const QString& path, QObject* receiver)
{
    return connection.connect(kPortalService, path, "org.freedesktop.portal.Request", "Response", receiver,
                              SLOT(onResponse(uint, QVariantMap)));
}

void unsubscribe(QDBusConnection& connection, const QString& path, QObject* receiver)
{
    connection.disconnect(kPortalService, path, "org.freedesktop.portal.Request", "Response", receiver,
                          SLOT(onResponse(uint, QVariantMap)));
}

// Waits, long after the program gave up on a request, for the answer the desktop
// may still give (GNOME takes the picture once its question is answered, whatever
// became of the request): the file it names is removed when it comes.
class LateAnswerDiscarder : public QObject {
    Q_OBJECT
public:
    LateAnswerDiscarder(QDBusConnection connection, const QString& path)
        : QObject(QCoreApplication::instance()), connection_(std::move(connection)), path_(path)
    {
        subscribe(connection_, path_, this);
        expiry_.setSingleShot(true);
        connect(&expiry_, &QTimer::timeout, this, &LateAnswerDiscarder::finish);
        expiry_.start(std::chrono::hours(1));
    }

public slots:
    void onResponse(uint, const QVariantMap& results)
    {
        const QString uri = results.value("uri").toString();
        if (!uri.isEmpty()) discardPortalFile(uri);
        finish();
    }

private:
    void finish()
    {
        unsubscribe(connection_, path_, this);
        expiry_.stop();
        deleteLater();
    }

    QDBusConnection connection_;
    QString path_;
    QTimer expiry_;
};

}  // namespace

bool portalReachable(const QDBusConnection& connection)
{
    QDBusConnectionInterface* bus = connection.interface();
    if (!connection.isConnected() || !bus) return false;
    return bus->isServiceRegistered(kPortalService).value() ||
           bus->activatableServiceNames().value().contains(kPortalService);
}

QString newPortalToken()
{
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("pixalune%1_%2").arg(++counter).arg(QRandomGenerator::global()->generate());
}

QString portalRequestPath(const QDBusConnection& connection, const QString& token)
{
    QString sender = connection.baseService();
    if (sender.startsWith(':')) sender.remove(0, 1);
    sender.replace('.', '_');
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

PortalResponse callPortal(QDBusConnection connection, const QString& interface, const QString& method,
                          QList<QVariant> arguments, std::chrono::milliseconds timeout)
{
    PortalResponse response;
    // Activatable but not running is fine: the call starts it.
    if (!portalReachable(connection)) {
        response.outcome = PortalResponse::NoService;
        return response;
    }

    registerOnceWithHostPortal(connection);

    const QString token = newPortalToken();
    QVariantMap options = arguments.isEmpty() ? QVariantMap() : arguments.takeLast().toMap();
    options.insert("handle_token", token);
    arguments.append(options);

    QEventLoop loop;
    ResponseReceiver receiver(loop);
    QString path = portalRequestPath(connection, token);
    subscribe(connection, path, &receiver);

    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, interface, method);
    call.setArguments(arguments);
    QDBusPendingCallWatcher watcher(connection.asyncCall(call, static_cast<int>(timeout.count())));
    bool callFailed = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, [&](QDBusPendingCallWatcher* done) {
        QDBusPendingReply<QDBusObjectPath> reply = *done;
        if (reply.isError()) {
            callFailed = true;
            response.error = reply.error().name() + ": " + reply.error().message();
            loop.quit();
            return;
        }
        // Portals older than the handle_token convention answer on a path of their own.
        const QString actual = reply.value().path();
        if (actual != path && !receiver.answered) {
            unsubscribe(connection, path, &receiver);
            path = actual;
            subscribe(connection, path, &receiver);
        }
    });
    // The portal going away is an answer too: nothing will come after it.
    QDBusServiceWatcher vanished(kPortalService, connection, QDBusServiceWatcher::WatchForUnregistration);
    bool serviceGone = false;
    QObject::connect(&vanished, &QDBusServiceWatcher::serviceUnregistered, &loop, [&] {
        serviceGone = true;
        loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeout);

    if (!receiver.answered) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Taken over before this wait lets go of it, so that no late answer slips between.
    if (!receiver.answered && !callFailed && !serviceGone) new LateAnswerDiscarder(connection, path);
    unsubscribe(connection, path, &receiver);

    if (receiver.answered) {
        response.outcome = PortalResponse::Answered;
        response.code = receiver.code;
        response.results = receiver.results;
    } else if (callFailed) {
        response.outcome = PortalResponse::CallFailed;
    } else if (serviceGone) {
        response.outcome = PortalResponse::NoService;
    } else {
        response.outcome = PortalResponse::NoAnswer;
        // Tell the portal to drop the request (and its dialog) that nobody waits for.
        connection.call(QDBusMessage::createMethodCall(kPortalService, path, "org.freedesktop.portal.Request", "Close"),
                        QDBus::NoBlock);
    }
    return response;
}

}  // namespace pixalune

#include "portal_request.moc"
