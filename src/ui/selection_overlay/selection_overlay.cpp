#include "ui/selection_overlay/selection_overlay.h"

#include <QKeyEvent>
#include <QPaintEvent>

#include <algorithm>

#include "application/language_switch.h"
#include "ui/selection_overlay/band_layer.h"
#include "ui/widgets/device_pixels.h"
#include "ui/widgets/front_window.h"
#include "ui/widgets/key_codes.h"

namespace pixalune {

namespace {

const QColor kPanelFace{0xDF, 0xEB, 0xFF};
const QColor kPanelText{0x00, 0x00, 0xFF};

QFont sansSerif11(bool bold)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

}  // namespace

// Unmanaged by the window manager: always above every other window, the dock
// and the tray included, exactly at the screen's origin, and never listed in
// the taskbar or the task switcher. Such a window gets the keyboard only when
// it asks for it, which showing it and every press on it do.
SelectionOverlay::SelectionOverlay(CaptureFlow& flow, HandlerGuard guard, Platform& platform, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
      flow_(flow),
      guard_(std::move(guard)),
      platform_(platform)
{
    setWindowTitle(QStringLiteral("Form2"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setCursor(Qt::CrossCursor);
    setFont(sansSerif11(false));
    setFocusPolicy(Qt::StrongFocus);

    frozenScreen = new PictureBox(this);
    frozenScreen->move(0, 0);
    releaseEndsPointerFrame_ = platform.windowManager().releaseMayPrecedeItsMotion();
    // The motion that follows a release in its frame comes with no button held.
    if (releaseEndsPointerFrame_) frozenScreen->setMouseTracking(true);
    bandLayer_ = new BandLayer(this);   // above the picture, below the exit panel
    exitPanel = new ColourPanel(this);
    exitPanel->setGeometry(0, 0, 121, 27);
    exitPanel->setBackground(kPanelFace);
    exitPanel->setFont(sansSerif11(true));
    QPalette panelPal = exitPanel->palette();
    panelPal.setColor(QPalette::WindowText, kPanelText);
    exitPanel->setPalette(panelPal);
    exitPanel->raise();

    connectHandlers();
    flow_.attachOverlay(this);
}

SelectionOverlay::~SelectionOverlay() { flow_.attachOverlay(nullptr); }

void SelectionOverlay::connectHandlers()
{
    connect(frozenScreen, &PictureBox::mouseDown, this, [this](Qt::MouseButton button, int x, int y) {
        // A press is where a window asks the system for the keyboard, so that Escape reaches it.
        if (isVisible()) activateWindow();
        guarded([=, this] { onPress(button, x, y); });
    });
    connect(frozenScreen, &PictureBox::mouseMove, this, [this](int x, int y) {
        if (pendingRelease_) {
            pendingRelease_->x = x;
            pendingRelease_->y = y;
        }
        guarded([=, this] { onMove(x, y); });
    });
    connect(frozenScreen, &PictureBox::mouseUp, this, [this](Qt::MouseButton button, int x, int y) {
        if (!releaseEndsPointerFrame_) {
            guarded([=, this] { onRelease(button, x, y); });
            return;
        }
        pendingRelease_ = PendingRelease{button, x, y};
        QMetaObject::invokeMethod(this, &SelectionOverlay::finishPendingRelease, Qt::QueuedConnection);
    });
    connect(exitPanel, &ColourPanel::clicked, this, [this] { guarded([this] { onExitPanelClicked(); }); });
}

// Qt hands on the events of one Wayland pointer frame one by one, a release before
// the motion that came with it, although the frame's events all happened at once:
// the release took place where that motion ends. sway, for one, tells where its own
// cursor commands moved the pointer during a drag only in the release's frame. The
// release is therefore acted on once the rest of its frame is in, at the last position.
void SelectionOverlay::finishPendingRelease()
{
    if (!pendingRelease_) return;
    const PendingRelease release = *pendingRelease_;
    pendingRelease_.reset();
    guarded([=, this] { onRelease(release.button, release.x, release.y); });
}

const BandBuffer& SelectionOverlay::band() const { return bandLayer_->buffer(); }

void SelectionOverlay::takeKeyboardFocus()
{
    platform().windowManager().focusUnmanagedWindow(static_cast<std::uintptr_t>(winId()));
}

void SelectionOverlay::stackBelow(QWidget& above)
{
    platform().windowManager().stackBelow(static_cast<std::uintptr_t>(winId()),
                                          static_cast<std::uintptr_t>(above.winId()));
}

void SelectionOverlay::startUp(const std::string& languageCode)
{
    // Borderless and double-buffered from construction. It covers the primary
    // screen, so its own coordinates are the program's screen coordinates.
    Screen& screen = platform().screen();
    const int width = screen.width();
    const int height = screen.height();
    const Point origin = screen.origin();
    // The picture and the band count in the screen's own pixels; a scaled output's
    // window is counted in larger units, as many fewer of them.
    const qreal ratio = devicePixelRatioF();
    const int windowWidth = unitsCovering(width, ratio);
    const int windowHeight = unitsCovering(height, ratio);
    setGeometry(origin.x, origin.y, windowWidth, windowHeight);
    frozenScreen->setDevicePixels(true);
    frozenScreen->setGeometry(0, 0, windowWidth, windowHeight);
    bandLayer_->resetSize(width, height);
    // A window the program may not place covers the output by asking for full screen.
    if (!platform().windowManager().placesWindows()) setWindowState(Qt::WindowFullScreen);
    setExitPanelCaption(exitPanelCaption(languageCode));
}

void SelectionOverlay::setVisible(bool visible)
{
    if (visible && !isVisible()) platform().windowManager().keepOffTaskbar(static_cast<std::uintptr_t>(winId()));
    QWidget::setVisible(visible);
}

void SelectionOverlay::toggleBand(Point from, Point to) { bandLayer_->toggleOutline(from, to); }

// ---- what the user does here, handed to the capture flow -------------------------

void SelectionOverlay::onPress(Qt::MouseButton, int x, int y) { flow_.onOverlayPress(Point{x, y}); }

void SelectionOverlay::onMove(int x, int y) { flow_.onOverlayMove(Point{x, y}); }

void SelectionOverlay::onRelease(Qt::MouseButton, int x, int y) { flow_.onOverlayRelease(Point{x, y}); }

void SelectionOverlay::onPainted() { bringApplicationToFront(); }

void SelectionOverlay::onKey(int key)
{
    flow_.onOverlayKey(key);
}

void SelectionOverlay::onExitPanelClicked() { flow_.onExitPanelClicked(); }

// ---- what the capture flow shows here ----------------------------------------------

void SelectionOverlay::showAndActivate() { pixalune::showAndActivate(this); }

void SelectionOverlay::showFrozenScreen(Bitmap screenPicture) { frozenScreen->setPicture(std::move(screenPicture)); }

const Bitmap& SelectionOverlay::frozenScreenPicture() { return frozenScreen->picture(); }

// The overlay counts in the window system's units, which a scaled output makes
// larger than its pixels.
Extent SelectionOverlay::areaInUnits()
{
    Screen& screen = platform().screen();
    const qreal ratio = devicePixelRatioF();
    return Extent{unitsCovering(screen.width(), ratio), unitsCovering(screen.height(), ratio)};
}

Point SelectionOverlay::unitHolding(Point screenPixel)
{
    const qreal ratio = devicePixelRatioF();
    return Point{pixalune::unitHolding(screenPixel.x, ratio), pixalune::unitHolding(screenPixel.y, ratio)};
}

Extent SelectionOverlay::exitPanelSize() { return Extent{exitPanel->width(), exitPanel->height()}; }

void SelectionOverlay::moveExitPanel(Point topLeft) { exitPanel->move(topLeft.x, topLeft.y); }

void SelectionOverlay::setExitPanelVisible(bool visible) { exitPanel->setVisible(visible); }

bool SelectionOverlay::exitPanelVisible() { return !exitPanel->isHidden(); }

void SelectionOverlay::setExitPanelCaption(const std::string& caption)
{
    exitPanel->setCaption(QString::fromStdString(caption));
}

void SelectionOverlay::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // Showing the band is not a repaint of the window.
    if (bandLayer_->isBandRepaint(event->region())) return;
    guarded([this] { onPainted(); });
}

void SelectionOverlay::keyPressEvent(QKeyEvent* event)
{
    const int key = layerKeyCode(event->key());
    guarded([=, this] { onKey(key); });
    event->accept();
}

}  // namespace pixalune
