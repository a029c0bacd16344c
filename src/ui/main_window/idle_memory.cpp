// Memory given back when the program sits idle in the tray: the buffers kept so that
// the next save or paste finds its memory written already (several screens' worth
// at 3840x2160) go back to the system once none of them has been used for a while.
// The next capture makes the save buffers ready again, as the first one did.
#include <QTimer>

#include "image/pixel_blocks.h"
#include "output/save_buffers.h"
#include "ui/main_window/main_window.h"

namespace pixalune {

void MainWindow::startIdleMemoryRelease()
{
    idleMemoryTimer_ = new QTimer(this);
    idleMemoryTimer_->setSingleShot(true);
    connect(idleMemoryTimer_, &QTimer::timeout, this, [this] { guarded([this] { onIdleMemoryCheck(); }); });
    idleMemoryTimer_->start(kIdleMemoryReleaseMs);
}

void MainWindow::onIdleMemoryCheck()
{
    using namespace std::chrono;
    const auto lastUse = lastKeptMemoryUse();
    const auto idle = duration_cast<milliseconds>(steady_clock::now() - lastUse);
    const milliseconds wait(kIdleMemoryReleaseMs);
    if (idle < wait) {
        if (idleMemoryTimer_) idleMemoryTimer_->start(wait - idle);
        return;
    }
    // Nothing used since the last release: nothing to give back.
    if (keptMemoryUses() != keptMemoryUsesAtRelease_) releaseIdleMemory();
    if (idleMemoryTimer_) idleMemoryTimer_->start(wait);
}

void MainWindow::releaseIdleMemory()
{
    // Counted before: a use while the buffers go is seen at the next check.
    keptMemoryUsesAtRelease_ = keptMemoryUses();
    releaseSaveBuffers();
    platform().releaseIdleMemory();
}

}  // namespace pixalune
