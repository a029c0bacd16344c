// The main window: construction, the start-up routine, scaling to the screen,
// the painted background and the handlers that belong to the window as a whole.
#include "ui/main_window/main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "application/command_start.h"
#include "layout/layout.h"
#include "ui/main_window/appearance.h"
#include "ui/widgets/key_codes.h"
#include "ui/widgets/pictures.h"

#ifndef PIXALUNE_WEBSITE
#define PIXALUNE_WEBSITE "https://www.orvandine.fr/"
#endif

namespace pixalune {

namespace {

constexpr int kWheelNotch = 120;
constexpr int kWheelStep = 25;

QImage withTransparentColour(const QImage& picture, QRgb colour)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0x00FFFFFFu) == (colour & 0x00FFFFFFu)) line[x] = 0;
    }
    return image;
}

}  // namespace

// ---- construction -------------------------------------------------------------

MainWindow::MainWindow(Platform& platform, QWidget* parent)
    : QWidget(parent), platform_(platform), captureFlow_(platform, language_, *this),
      saveCommand_(platform, language_, captureFlow_, *this),
      printPanel_(platform, language_, captureFlow_, *this, *this),
      helpAndAbout_(platform, language_, *this, PIXALUNE_WEBSITE),
      languageSwitch_(platform, language_, *this, *this, helpAndAbout_, captureFlow_)
{
    // A fixed single border with only the system menu and its close box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Pixalune"));
    setWindowIcon(programIcon());
    setBackgroundColour(this, kWindowColour);
    // The design's system font, drawn with the metric-compatible face that Arial also maps to.
    QFont::insertSubstitution(kSansSerif, QStringLiteral("Liberation Sans"));
    QFont f(kSansSerif);
    f.setStyleHint(QFont::SansSerif);
    setFont(f);
    setFontPoints(this, pixelsToPoints(11));
    setCursor(Qt::ArrowCursor);
    setFixedSize(kDesignClientWidth, kDesignClientHeight);

    createControls();
    connectHandlers();
    // Key preview: the window sees each key before the focused control.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() { qApp->removeEventFilter(this); }

// ---- start-up -------------------------------------------------------------------

void MainWindow::startUp()
{
    registerHotkeys();
    languageSwitch_.startUp();
    addTrayIcon();
    captureFlow_.startUp();
    layoutForScreen();
    printPanel_.startUp();
    makeBannerTransparent();
    installErrorHandler();
    followScreenSize();
    startIdleMemoryRelease();
}

// The start-up layout for the screen as it is now, from the window at its design
// size: centred for its scaled size, every control placed and sized for the screen.
void MainWindow::layoutForScreen()
{
    Screen& screen = platform().screen();
    laidOutFor_ = QSize(screen.width(), screen.height());
    const FrameExtents frame = announcedFrame();
    centreForScaledSize(frame);
    applyLayout(startupLayout(screen.height(), frame.left + frame.right));
    layoutTextPlacedLabels();
}

// A window laid out for a larger screen would reach past a smaller one, Save and
// Minimize with it: each change of the screen's size lays it out again, as at start-up.
void MainWindow::followScreenSize()
{
    auto watch = [this](QScreen* screen) {
        QObject::disconnect(screenWatch_);
        if (screen)
            screenWatch_ = connect(screen, &QScreen::geometryChanged, this,
                                   [this] { guarded([this] { onScreenSizeChanged(); }); });
    };
    watch(QGuiApplication::primaryScreen());
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this, watch](QScreen* screen) {
        watch(screen);
        guarded([this] { onScreenSizeChanged(); });
    });
}

void MainWindow::onScreenSizeChanged()
{
    Screen& screen = platform().screen();
    if (QSize(screen.width(), screen.height()) == laidOutFor_) return;
    // A held image keeps its size: it follows the picture, not the design.
    const QSize held = heldImage->size();
    setFixedSize(kDesignClientWidth, kDesignClientHeight);
    layoutForScreen();
    if (heldImage->hasPicture()) heldImage->resize(held);
    updateScrollRange();
    update();
}

// The frame the window manager would draw around this window, asked about a
// stand-in with the same flags and size: the window's own native window is made
// only after its position is set, which is what makes the window manager put the
// frame's corner, not the client area's, at that position.
FrameExtents MainWindow::announcedFrame() const
{
    QWidget standIn(nullptr, windowFlags());
    standIn.setFixedSize(size());
    const auto standInId = static_cast<std::uintptr_t>(standIn.winId());
    return platform().windowManager().frameExtents(standInId).value_or(FrameExtents{});
}

// Centred for the size the window will have once scaled to the screen, from its
// outer size at design size: the client area with the frame the window manager
// says it will draw (without a word from it, the client area alone).
void MainWindow::centreForScaledSize(const FrameExtents& frame)
{
    const int outerWidth = width() + frame.left + frame.right;
    const int outerHeight = height() + frame.top + frame.bottom;
    Screen& screen = platform().screen();
    const double ratio = static_cast<double>(screen.height()) / kDesignScreenHeight;
    const Position p = centredWindowPosition(screen.width(), screen.height(), outerWidth, outerHeight, ratio);
    const Point origin = screen.origin();
    move(origin.x + p.left, origin.y + p.top);
}

// The client area, the window's font and every control at its place and font for
// this screen; labels only move, their size follows their text.
void MainWindow::applyLayout(const WindowLayout& layout)
{
    setFixedSize(layout.clientWidth, layout.clientHeight);
    setFontPoints(this, layout.windowFontPoints);
    for (auto& [name, w] : designed_) {
        const ControlLayout* place = layout.find(name);
        if (!place) continue;
        const Geometry& g = place->geometry;
        if (findDesign(name)->sizesToText)
            w->move(g.left, g.top);
        else
            w->setGeometry(g.left, g.top, g.width, g.height);
        if (place->fontPoints) setFontPoints(w, place->fontPoints);
    }
    updateScrollRange();
}

// The labels whose place depends on their text's size, known once their fonts are set.
void MainWindow::layoutTextPlacedLabels()
{
    layoutAboutPanel();
    keysTitle->move(centredLeft(captureGroup->width(), keysTitle->width()), keysTitle->y());
}

// The banner's background colour lets the scroll box show through.
void MainWindow::makeBannerTransparent()
{
    banner->setStretchedImage(withTransparentColour(bannerPicture(), kWindowColour.rgb()));
}

// Every command button starts alike: an error from here on is the command's own,
// not the language switch's, and the about and help panels close.
void MainWindow::beginCommand() { pixalune::beginCommand(language_, *this); }

// ---- the scroll box ---------------------------------------------------------------

// The content reaches as far as its visible controls, and at least fills the view.
void MainWindow::updateScrollRange()
{
    if (!scrollBox || !scrollContent) return;
    QSize size = scrollBox->maximumViewportSize();
    for (QObject* o : scrollContent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isHidden()) continue;
        size = size.expandedTo(QSize(w->x() + w->width(), w->y() + w->height()));
    }
    if (scrollContent->size() != size) scrollContent->resize(size);
}

bool MainWindow::isScrollSurface(const QObject* object) const
{
    return scrollBox && (object == scrollContent || object == scrollBox->viewport() ||
                          object == scrollBox->verticalScrollBar() || object == scrollBox->horizontalScrollBar());
}

// ---- painting and showing -----------------------------------------------------------

// The background is a vertical gradient of blues computed over the outer height,
// so the part under the title bar is never seen and the last line is not black.
void MainWindow::paintEvent(QPaintEvent*)
{
    const QRect frame = frameGeometry();
    const int outerWidth = frame.width();
    const int outerHeight = frame.height();
    if (outerHeight < 0) return;
    QPainter p(this);
    const int lastVisible = std::min(height() - 1, outerHeight);
    for (int y = 0; y <= lastVisible; ++y) {
        const int n = outerHeight - y;
        const int blue = mulDivRounded(n, 255, outerHeight);
        p.fillRect(QRect(0, y, outerWidth, 1), QColor(0, 0, std::clamp(blue, 0, 255)));
    }
}

void MainWindow::setVisible(bool visible)
{
    if (visible && !isVisible()) platform().windowManager().keepOffTaskbar(static_cast<std::uintptr_t>(winId()));
    QWidget::setVisible(visible);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) guarded([this] { onShown(); });
}

void MainWindow::onShown()
{
    if (captureFlow_.state() == CaptureState::Held) saveButton->setFocus(Qt::OtherFocusReason);
}

// ---- the panel rule, the wheel, keys -------------------------------------------------

void MainWindow::closeAboutAndHelp() { helpAndAbout_.onBackgroundClicked(); }

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    backgroundClick_.press(event);
    event->accept();
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (backgroundClick_.release(event, rect())) guarded([this] { closeAboutAndHelp(); });
    event->accept();
}

void MainWindow::onWheel(int delta)
{
    wheelAccumulator_ += delta;
    QScrollBar* bar = scrollBox->verticalScrollBar();
    while (wheelAccumulator_ >= kWheelNotch) {
        wheelAccumulator_ -= kWheelNotch;
        bar->setValue(bar->value() + kWheelStep);
    }
    while (wheelAccumulator_ <= -kWheelNotch) {
        wheelAccumulator_ += kWheelNotch;
        bar->setValue(bar->value() - kWheelStep);
    }
}

void MainWindow::wheelEvent(QWheelEvent* event)
{
    const int delta = -event->angleDelta().y();
    guarded([this, delta] { onWheel(delta); });
    event->accept();
}

void MainWindow::onKey(int key)
{
    printPanel_.onKey(layerKeyCode(key));
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Already seen by the key preview; only keep it from travelling further.
    event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Each key once, at the widget it is delivered to first.
        auto* w = qobject_cast<QWidget*>(watched);
        QWidget* target = QApplication::focusWidget();
        if (w && w->window() == this && w == (target ? target : this)) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            guarded([this, key] { onKey(key); });
        }
        break;
    }
    case QEvent::Wheel:
        if (isScrollSurface(watched)) {
            const int delta = -static_cast<QWheelEvent*>(event)->angleDelta().y();
            guarded([this, delta] { onWheel(delta); });
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
        // The bevel is a drawing, not a control: a press on it goes nowhere.
        if (watched == keysRule) return true;
        if (watched == scrollContent || (scrollBox && watched == scrollBox->viewport())) {
            scrollSurfaceClick_.press(static_cast<QMouseEvent*>(event));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == keysRule) return true;
        if (watched == scrollContent || (scrollBox && watched == scrollBox->viewport())) {
            const QRect area = static_cast<QWidget*>(watched)->rect();
            if (scrollSurfaceClick_.release(static_cast<QMouseEvent*>(event), area))
                guarded([this] { closeAboutAndHelp(); });
            return true;
        }
        break;
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        if (scrollContent && watched->parent() == scrollContent) updateScrollRange();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace pixalune
