// The two capture keys: taken at start-up, the capture they start, and given
// back when the window is destroyed.
#include "ui/selection_overlay/selection_overlay.h"
#include "capture/grabber.h"
#include "ui/main_window/appearance.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/capture_command.h"
#include "ui/widgets/front_window.h"

namespace pixalune {

namespace {

// After either grab: the window comes forward with the capture as its held image.
void showCapture(MainWindow& window)
{
    Platform& platform = window.platform();
    MainWindow::ShowState& show = window.showState();
    window.helpPanel->hide();
    show.firstShowPending = false;
    showAndActivate(&window);
    bringApplicationToFront();
    window.banner->hide();
    if (SelectionOverlay* overlay = window.overlay()) overlay->exitPanel->hide();
    // An empty area clears nothing, and gives a control without a picture none.
    const Rect& area = show.clearRect;
    if (area.left < area.right && area.top < area.bottom) {
        window.heldImage->canvas(platform.screen().format()).fillRect(area, kScrollBoxRgb);
        window.heldImage->pictureChanged();
    }
    if (platform.clipboard().hasBitmap()) window.heldImage->setPicture(platform.clipboard().bitmap());
    window.prepareSaveBuffers();
}

void focusSave(MainWindow& window)
{
    if (window.saveButton->isEnabled()) window.saveButton->setFocus();
}

}  // namespace

void MainWindow::registerHotkeys()
{
    // Each press runs guarded, as every handler does.
    platform().hotkeys().registerCaptureHotkeys(
        [this](CaptureAction action) { guarded([this, action] { onHotkey(action); }); },
        [](CaptureAction refused) {
            if (refused == CaptureAction::CaptureScreen) adviseCaptureCommandBinding();
        });
}

// A capture from a key, from start to end: the screen or the window in front is
// grabbed (with the pointer when "with cursor" is ticked), goes to the clipboard,
// and the window shows what the clipboard now holds, ready to be saved.
void MainWindow::onHotkey(CaptureAction action)
{
    const bool withCursor = withCursorCheck->isChecked();
    const RunningCapture running(*this);
    Bitmap capture = action == CaptureAction::CaptureScreen
                         ? GrabWholeScreen(platform().screen(), withCursor)
                         : GrabForegroundWindow(platform().screen(), withCursor).bitmap;
    HandOverToClipboard(platform().clipboard(), std::move(capture));
    showCapture(*this);
    captureState_ = CaptureState::Held;
    focusSave(*this);
}

void MainWindow::unregisterHotkeys()
{
    // A press still queued must not reach a window that is going away.
    platform().hotkeys().unregisterCaptureHotkeys();
}

}  // namespace pixalune
