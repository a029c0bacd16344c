// The notification-area icon, the ways the main window is hidden (Minimize)
// and the ways the program ends (the exit button, the exit panel, closing).
#include <QCloseEvent>
#include <QPointer>
#include <algorithm>

#include "capture/grabber.h"
#include "platform/platform.h"
#include "ui/main_window/appearance.h"
#include "ui/main_window/main_window.h"
#include "ui/selection_overlay/selection_overlay.h"
#include "ui/widgets/device_pixels.h"
#include "ui/widgets/front_window.h"
#include "ui/widgets/program_end.h"

namespace pixalune {

namespace {

// Freezes the screen for the overlay: a screenshot, without the pointer, through the clipboard.
void freezeScreenForOverlay(Platform& platform, SelectionOverlay& overlay)
{
    HandOverToClipboard(platform.clipboard(), GrabWholeScreen(platform.screen(), false));
    overlay.freeze(platform.clipboard().bitmap());
}

// The exit panel with its bottom-right corner where the tray host says the click
// was (screen pixels), kept whole on the overlay: a host's panel at the top of the
// screen would otherwise push it above the edge. The overlay counts in the
// window system's units, which a scaled output makes larger than its pixels.
void placeExitPanelAt(SelectionOverlay& overlay, Point at)
{
    Screen& screen = overlay.platform().screen();
    const qreal ratio = overlay.devicePixelRatioF();
    const int areaWidth = unitsCovering(screen.width(), ratio);
    const int areaHeight = unitsCovering(screen.height(), ratio);
    const int cornerX = unitHolding(at.x, ratio);
    const int cornerY = unitHolding(at.y, ratio);
    ColourPanel& panel = *overlay.exitPanel;
    const int left = std::max(0, std::min(cornerX - panel.width(), areaWidth - panel.width()));
    const int top = std::max(0, std::min(cornerY - panel.height(), areaHeight - panel.height()));
    panel.move(left, top);
}

}  // namespace

void MainWindow::addTrayIcon()
{
    // A click that arrives once the window is gone does nothing.
    QPointer<MainWindow> window(this);
    platform().tray().showIcon("Pixalune", [window](TrayClick click, TrayPoint at) {
        if (window) window->guarded([&window, click, at] { window->onTrayClicked(click, at); });
    });
}

void MainWindow::onTrayClicked(TrayClick click, TrayPoint at)
{
    if (click == TrayClick::Right) {
        freezeScreenForOverlay(platform(), *overlay_);
        ColourPanel* exitPanel = overlay_->exitPanel;
        if (at) {
            placeExitPanelAt(*overlay_, *at);
        } else {
            const Point p = platform().screen().cursorPosition();
            exitPanel->move(p.x - exitPanel->width(), p.y - exitPanel->height());
        }
        exitPanel->show();
        overlay_->setCursor(Qt::ArrowCursor);
        showAndActivate(overlay_);
        bringApplicationToFront();
        overlay_->raise();
        return;
    }

    freezeScreenForOverlay(platform(), *overlay_);
    if (!show_.firstShowPending) {
        bringApplicationToFront();
        return;
    }
    show_.firstShowPending = false;
    show_.clearRect = Rect{0, 0, heldImage->width(), heldImage->height()};
    showAndActivate(this);
    bringApplicationToFront();
    banner->show();
    overlay_->exitPanel->hide();
    heldImage->canvas(platform().screen().format()).fillRect(show_.clearRect, kScrollBoxRgb);
    heldImage->pictureChanged();
    selectionButton->setFocus();
    platform().process().processMessages();
}

void MainWindow::onMinimizeClicked()
{
    beginCommand();
    const int width = std::max(scrollBox->width() - 5, 0);
    const int height = std::max(scrollBox->height() - 5, 0);
    const PixelFormat screenFormat = platform().screen().format();
    Bitmap& bitmap = heldImage->canvas(screenFormat);
    if (bitmap.empty()) bitmap = Bitmap(width, height, screenFormat);
    else bitmap.resize(width, height);
    bitmap.fillRect(Rect{0, 0, width, height}, Rgb{0, 0, 0});
    heldImage->pictureChanged();
    heldImage->resize(width, height);
    // Back in the tray, the program may wait there for hours. Done before the window
    // goes, so that whoever sees it gone sees the memory given back.
    releaseIdleMemory();
    hide();
    captureState_ = CaptureState::Idle;
    show_.firstShowPending = true;
}

void MainWindow::onExitClicked()
{
    close();
    terminateApplication();
}

void MainWindow::onClosing()
{
    platform().tray().removeIcon();
    platform().clipboard().clear();
}

// Closing the main window, by any means, ends the program.
void MainWindow::closeEvent(QCloseEvent* event)
{
    guarded([this] { onClosing(); });
    event->accept();
    terminateApplication();
}

}  // namespace pixalune
