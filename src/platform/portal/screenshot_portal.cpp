#include "platform/portal/screenshot_portal.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "errors/errors.h"
#include "i18n/desktop_texts.h"
#include "i18n/portal_texts.h"
#include "platform/portal/portal_picture.h"
#include "platform/portal/portal_request.h"
#include "platform/portal/screenshot_permission.h"

namespace pixalune {

namespace {


[[noreturn]] void fail(PortalFailure failure, Language language, const std::string& detail = {})
{
    throw Exception(portalFailureText(failure, language, detail));
}

}  // namespace

PortalFailure ScreenshotPortal::refusalKind(uint code) const
{
    // KDE's portal saves its picture into the user's pictures folder and, when it
    // cannot, answers as if the user had cancelled: that folder's absence is the cause
    // then, and only then is it named.
    if (sessionDesktopFamily() == DesktopFamily::Kde && !picturesFolderExists()) return PortalFailure::NoPicturesFolder;
    if (code == 1) return PortalFailure::Cancelled;
    // The portal says "refused" for the user's stored no and for its own failures
    // alike (a back end that dies or leaves the bus without answering): the store
    // tells them apart.
    return storedScreenshotPermission(connection_) == ScreenshotPermission::Denied ? PortalFailure::Refused
                                                                                    : PortalFailure::DesktopFailed;
}

bool ScreenshotPortal::picturesFolderExists()
{
    return QFileInfo(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).isDir();
}

ScreenshotPortal::ScreenshotPortal(QDBusConnection connection) : connection_(std::move(connection)) {}

bool ScreenshotPortal::available() const { return portalReachable(connection_); }

QImage ScreenshotPortal::capture(bool interactive, int maxWidth, int maxHeight, Language language)
{
    const auto started = std::chrono::steady_clock::now();
    QVariantMap options;
    options.insert("interactive", interactive);
    options.insert("modal", interactive);
    // The desktop shows a dialog when the user chooses, and asks its question
    // while nothing is stored for this program: the user is waited for then.
    const bool userMayBeAsked =
        interactive || storedScreenshotPermission(connection_) != ScreenshotPermission::Allowed;
    const PortalResponse response = callPortal(connection_, "org.freedesktop.portal.Screenshot", "Screenshot",
                                               {QString(), options}, userMayBeAsked ? questionTimeout_ : timeout_);
    switch (response.outcome) {
    case PortalResponse::NoService:
    case PortalResponse::CallFailed: fail(PortalFailure::NoPortal, language);
    case PortalResponse::NoAnswer: fail(PortalFailure::NoAnswer, language);
    case PortalResponse::Answered: break;
    }
    if (response.code != 0) {
        // Any file named all the same is not left behind.
        const QString uri = response.results.value("uri").toString();
        if (!uri.isEmpty()) discardPortalFile(uri);
        fail(refusalKind(response.code), language);
    }

    const std::int64_t pixels = std::int64_t{maxWidth} * maxHeight;
    // A PNG of stored blocks is a little larger than its raw pixels; nothing honest is more.
    const std::int64_t maxFileBytes = pixels * 4 + maxHeight + (std::int64_t{1} << 20);
    const PortalPicture picture =
        takePortalPicture(response.results.value("uri").toString(), maxWidth, maxHeight, maxFileBytes);
    if (picture.fault) fail(PortalFailure::BadPicture, language, pictureFaultText(*picture.fault, language));
    lastLatency_ = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    return picture.image;
}

}  // namespace pixalune
