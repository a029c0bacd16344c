#include "platform/portal/kwin_window_capture.h"

#include <QByteArray>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <unistd.h>

#include "errors/errors.h"
#include "i18n/portal_texts.h"

namespace pixalune {

namespace {

constexpr const char* kService = "org.kde.KWin";
constexpr const char* kPath = "/org/kde/KWin/ScreenShot2";
constexpr const char* kInterface = "org.kde.KWin.ScreenShot2";

// KWin names the layout of the raw pixels by Qt's own format numbers.
bool isAcceptedFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied: return true;
    default: return false;
    }
}

class Pipe {
public:
    // Only our end waits for nothing: KWin's end is an ordinary blocking one, as a
    // writer expects, or a picture larger than the pipe's buffer would be cut short.
    Pipe()
    {
        ok_ = ::pipe2(fds_, O_CLOEXEC) == 0;
        if (ok_ && ::fcntl(fds_[0], F_SETFL, ::fcntl(fds_[0], F_GETFL) | O_NONBLOCK) != 0) {
            ::close(fds_[0]);
            ::close(fds_[1]);
            fds_[1] = -1;
            ok_ = false;
        }
    }
    ~Pipe()
    {
        closeWriteEnd();
        if (ok_) ::close(fds_[0]);
    }
    bool ok() const { return ok_; }
    int readEnd() const { return fds_[0]; }
    int writeEnd() const { return fds_[1]; }
    void closeWriteEnd()
    {
        if (ok_ && fds_[1] >= 0) ::close(fds_[1]);
        fds_[1] = -1;
    }

private:
    int fds_[2] = {-1, -1};
    bool ok_ = false;
};

// The bytes the reply says the picture has; the pipe's end is not awaited beyond
// them, since a copy of its write end may live on in the bus library's message.
qsizetype announcedBytes(const QVariantMap& results)
{
    const qsizetype bytes = results.value("stride").toLongLong() * results.value("height").toLongLong();
    return bytes > 0 ? bytes : std::numeric_limits<qsizetype>::max();
}

// KWin draws a framed window inside its shadow: a margin of translucent black
// around the opaque frame. The frame is the box of the fully opaque pixels; a
// picture without any keeps its whole size.
QRect opaqueBounds(const QImage& argb)
{
    int left = argb.width(), right = -1, top = argb.height(), bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(row[x]) != 0xFF) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return argb.rect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

[[noreturn]] void refuse(Language language)
{
    throw Exception(portalFailureText(PortalFailure::NoWindowCapture, language));
}

}  // namespace

KWinWindowCapture::KWinWindowCapture(QDBusConnection connection) : connection_(std::move(connection)) {}

bool KWinWindowCapture::available() const
{
    QDBusConnectionInterface* bus = connection_.interface();
    return connection_.isConnected() && bus && bus->isServiceRegistered(kService).value();
}

QImage KWinWindowCapture::captureActiveWindow(bool withCursor, int maxWidth, int maxHeight, Language language,
                                              std::chrono::milliseconds timeout)
{
    Pipe pipe;
    if (!pipe.ok()) refuse(language);

    QVariantMap options;
    options.insert("include-decoration", true);
    options.insert("include-cursor", withCursor);
    options.insert("native-resolution", true);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "CaptureActiveWindow");
    call << options << QVariant::fromValue(QDBusUnixFileDescriptor(pipe.writeEnd()));
    QDBusPendingCallWatcher watcher(connection_.asyncCall(call, static_cast<int>(timeout.count())));
    // KWin must hold the only write end, or the end of its data would never show.
    call = QDBusMessage();
    pipe.closeWriteEnd();

    const qsizetype maxBytes = static_cast<qsizetype>(maxWidth) * maxHeight * 4;
    QByteArray data;
    bool ended = false, tooMuch = false, replied = false;
    QVariantMap results;
    QEventLoop loop;
    QSocketNotifier readable(pipe.readEnd(), QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] {
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(pipe.readEnd(), chunk, sizeof chunk);
            if (n > 0) {
                if (data.size() + n > maxBytes) {
                    tooMuch = true;
                    break;
                }
                data.append(chunk, n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) ended = true;
            break;
        }
        if (ended || tooMuch) readable.setEnabled(false);
        if (tooMuch || (replied && (ended || data.size() >= announcedBytes(results)))) loop.quit();
    });
    bool callFailed = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, [&](QDBusPendingCallWatcher* done) {
        QDBusPendingReply<QVariantMap> reply = *done;
        replied = true;
        if (reply.isError()) callFailed = true;
        else results = reply.value();
        if (callFailed || ended || data.size() >= announcedBytes(results)) loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeout);
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (callFailed || !replied || tooMuch) refuse(language);
    const int width = results.value("width").toInt();
    const int height = results.value("height").toInt();
    const qsizetype stride = results.value("stride").toLongLong();
    const auto format = static_cast<QImage::Format>(results.value("format").toInt());
    if (results.value("type").toString() != QLatin1String("raw") || width <= 0 || height <= 0 ||
        width > maxWidth || height > maxHeight || !isAcceptedFormat(format) || stride < qsizetype{width} * 4 ||
        data.size() < stride * height)
        refuse(language);
    const QImage picture(reinterpret_cast<const uchar*>(data.constData()), width, height, stride, format);
    if (!picture.hasAlphaChannel()) return picture.convertToFormat(QImage::Format_RGB32);
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    return argb.copy(opaqueBounds(argb)).convertToFormat(QImage::Format_RGB32);
}

}  // namespace pixalune
