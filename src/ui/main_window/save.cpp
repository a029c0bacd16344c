// The Invert button of the main window, and the save buffers made ready after a capture.
#include <QTimer>

#include "output/invert.h"
#include "output/save_buffers.h"
#include "ui/main_window/main_window.h"

namespace pixalune {

// Done once the capture is on the screen rather than in its way: the first time it
// writes tens of megabytes of fresh memory, so that no save ever has to. Later
// captures of the same screen find the buffers ready and do nothing.
void MainWindow::prepareSaveBuffers()
{
    constexpr int kAfterTheCaptureShowsMs = 250;
    QTimer::singleShot(kAfterTheCaptureShowsMs, this, [this] {
        guarded([this] {
            Screen& screen = platform().screen();
            reserveSaveBuffers(screen.width(), screen.height());
        });
    });
}

void MainWindow::onInvertClicked()
{
    beginCommand();
    if (!captureFlow_.heldImageReady()) return;
    // The clipboard keeps its own copy: only the shown image changes.
    invertBitmap(heldImage->mutablePicture());
    heldImage->pictureChanged();
}

}  // namespace pixalune
