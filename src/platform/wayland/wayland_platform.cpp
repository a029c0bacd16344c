#include "platform/wayland/wayland_platform.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>

#include "errors/errors.h"
#include "platform/wayland/tray_position.h"

namespace pixalune {

namespace {

// Where message boxes are centred: a Wayland client cannot place its windows, so
// this is only a wish the compositor may grant.
QRect qtPrimaryScreenArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

}  // namespace

WaylandPlatform::WaylandPlatform(QIcon (*programIcon)())
    : tray_(QDBusConnection::sessionBus(), programIcon, [this](int x, int y) { return trayClickOnScreen(x, y); }),
      dialogs_(printer_, qtPrimaryScreenArea),
      connection_(std::make_unique<WaylandConnection>()),
      screen_(std::make_unique<WaylandScreen>(*connection_)),
      qtClipboard_([this] { return screen_->format(); }),
      clipboard_(std::make_unique<WaylandClipboard>(DataControlClipboard::create(*connection_), qtClipboard_))
{
    // The compositor speaks to this connection between captures too (other programs
    // pasting, outputs coming and going): its events are read from the event loop.
    events_ = std::make_unique<QSocketNotifier>(connection_->fd(), QSocketNotifier::Read);
    QObject::connect(events_.get(), &QSocketNotifier::activated, events_.get(), [this] { readEvents(); });
    if (!clipboard_->usesDataControl() && qGuiApp)
        focusWatch_ = QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, [this](QWindow* window) {
            if (window) publishPendingCapture();
        });
}

WaylandPlatform::~WaylandPlatform()
{
    alive_.reset();
    QObject::disconnect(focusWatch_);
    events_.reset();
}

void WaylandPlatform::publishPendingCapture()
{
    // Nothing may leave a slot: a clipboard that refuses is said on standard error.
    try {
        clipboard_->publishPending();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pixalune: the capture could not be put on the clipboard: %s\n", e.what());
    }
}

void WaylandPlatform::readEvents()
{
    try {
        connection_->dispatchPending();
    } catch (const Exception& e) {
        // The compositor is gone: the session is ending. Said once; the notifier is
        // stopped, as the socket would wake it for ever.
        events_->setEnabled(false);
        if (!connectionLossReported_) std::fprintf(stderr, "pixalune: %s\n", e.what());
        connectionLossReported_ = true;
    }
}

TrayPoint WaylandPlatform::trayClickOnScreen(int x, int y)
{
    // The outputs as last announced; a compositor gone leaves the pointer to be read.
    if (connection_->broken()) return std::nullopt;
    const WaylandOutput* output = connection_->primaryOutput();
    if (!output) return std::nullopt;
    return trayClickOnOutput(x, y, *output);
}

void WaylandPlatform::registerCaptureHotkeys(std::function<void(CaptureCommand)> receiver,
                                             std::function<void(CaptureCommand)> refused)
{
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, qApp, [this, alive, receiver = std::move(receiver), refused = std::move(refused)]() mutable {
        if (alive.expired()) return;
        portalKeysStarted_ = true;
        portalHotkeys_.registerWhenOffered(std::move(receiver), std::move(refused));
    });
}

void WaylandPlatform::unregisterCaptureHotkeys()
{
    if (portalKeysStarted_) portalHotkeys_.unregisterCaptureHotkeys();
    portalKeysStarted_ = false;
}

void WaylandPlatform::setInterfaceLanguage(Language language)
{
    screen_->setLanguage(language);
    portalHotkeys_.setLanguage(language);
    printer_.setLanguage(language);
}

bool WaylandPlatform::canCapture() const
{
    return !screen_->capturesThroughPortal() || screen_->portalAvailable();
}

std::string WaylandPlatform::describe() const
{
    const std::string capture = !screen_->capturesThroughPortal() ? captureInterfaceName(screen_->capture().captureInterface())
                                : screen_->portalAvailable() ? "the desktop's Screenshot portal"
                                                             : "none";
    return std::string("capture: ") + capture +
           "; clipboard: " + clipboard_->protocolName();
}

}  // namespace pixalune
