// The notification-area icon and the ways the program ends (the exit button, closing).
#include <QCloseEvent>
#include <QPointer>

#include "platform/platform.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets/program_end.h"

namespace pixalune {

void MainWindow::addTrayIcon()
{
    // A click that arrives once the window is gone does nothing.
    QPointer<MainWindow> window(this);
    platform().tray().showIcon("Pixalune", [window](TrayClick click, TrayPoint at) {
        if (window) window->guarded([&window, click, at] { window->onTrayClicked(click, at); });
    });
}

void MainWindow::onExitClicked() { endProgram(); }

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
