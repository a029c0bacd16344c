// The main window as the capture flow sees it: what a capture shows here, and
// the two capture keys, taken at start-up and given back when the window goes.
#include "ui/main_window/appearance.h"
#include "ui/main_window/capture_command.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets/front_window.h"
#include "ui/widgets/program_end.h"

namespace pixalune {

void MainWindow::registerHotkeys()
{
    // Each press runs guarded, as every handler does.
    platform().hotkeys().registerCaptureHotkeys(
        [this](CaptureCommand action) { guarded([this, action] { captureFlow_.onCaptureKey(action); }); },
        [](CaptureCommand refused) {
            if (refused == CaptureCommand::Screen) adviseCaptureCommandBinding();
        });
}

void MainWindow::unregisterHotkeys()
{
    // A press still queued must not reach a window that is going away.
    platform().hotkeys().unregisterCaptureHotkeys();
}

void MainWindow::showAndActivate() { pixalune::showAndActivate(this); }

void MainWindow::endProgram()
{
    close();
    terminateApplication();
}

void MainWindow::bringProgramToFront() { bringApplicationToFront(); }

void MainWindow::setBannerVisible(bool visible) { banner->setVisible(visible); }

void MainWindow::hideHelpPanel() { helpPanel->hide(); }

void MainWindow::hideAboutPanel() { aboutPanel->hide(); }

Extent MainWindow::heldImageSize() { return Extent{heldImage->width(), heldImage->height()}; }

Extent MainWindow::scrollBoxSize() { return Extent{scrollBox->width(), scrollBox->height()}; }

void MainWindow::clearHeldImage(const Rect& area, PixelFormat format)
{
    heldImage->canvas(format).fillRect(area, kScrollBoxRgb);
    heldImage->pictureChanged();
}

void MainWindow::blackenHeldImage(Extent size, PixelFormat format)
{
    Bitmap& bitmap = heldImage->canvas(format);
    if (bitmap.empty())
        bitmap = Bitmap(size.width, size.height, format);
    else
        bitmap.resize(size.width, size.height);
    bitmap.fillRect(Rect{0, 0, size.width, size.height}, Rgb{0, 0, 0});
    heldImage->pictureChanged();
    heldImage->resize(size.width, size.height);
}

void MainWindow::showHeldImage(Bitmap picture) { heldImage->setPicture(std::move(picture)); }

void MainWindow::showHeldImageAtItsSize(Bitmap picture)
{
    heldImage->setPicture(std::move(picture));
    heldImage->resize(heldImage->picture().width(), heldImage->picture().height());
}

bool MainWindow::withCursorChecked() { return withCursorCheck->isChecked(); }

void MainWindow::focusSaveButton()
{
    if (saveButton->isEnabled()) saveButton->setFocus();
}

void MainWindow::focusSelectionButton() { selectionButton->setFocus(); }

void MainWindow::focusMinimizeButton() { minimizeButton->setFocus(); }

Bitmap& MainWindow::heldPicture() { return heldImage->mutablePicture(); }

void MainWindow::heldPictureChanged() { heldImage->pictureChanged(); }

}  // namespace pixalune
