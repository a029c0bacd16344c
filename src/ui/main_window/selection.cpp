// The Selection button: hands the screen over to the overlay for a drag.
#include "capture/grabber.h"
#include "platform/platform.h"
#include "ui/main_window/main_window.h"
#include "ui/selection_overlay/selection_overlay.h"
#include "ui/widgets/front_window.h"

namespace pixalune {

void MainWindow::onSelectionClicked()
{
    beginCommand();
    banner->hide();
    const CaptureState before = captureState_;
    captureState_ = CaptureState::AwaitingPress;
    // A band an earlier drag left on a still visible overlay is erased first.
    overlay_->beginSelection();
    hide();
    platform().process().processMessages();
    // Where only the desktop takes pictures, a grab under the overlay would show the
    // overlay: the screen is frozen first, once this window is out of the way.
    if (platform().screen().grabsThroughDesktop() && !overlay_->holdsFreshFreeze()) {
        try {
            const RunningCapture running(*this);
            overlay_->freeze(GrabWholeScreen(platform().screen(), false));
        } catch (...) {
            // Refused or failed: back to where the button was pressed, with the error.
            captureState_ = before;
            showAndActivate(this);
            throw;
        }
    }
    showAndActivate(overlay_);
}

}  // namespace pixalune
