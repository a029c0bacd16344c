#include "ui/widgets/front_window.h"

#include <QApplication>
#include <QPointer>

namespace pixalune {

namespace {

QPointer<QWidget>& lastActive()
{
    static QPointer<QWidget> window;
    return window;
}

// Follows the window system's own activations as well as ours.
void ensureTracking()
{
    static bool connected = false;
    if (connected || !qApp) return;
    connected = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget*) {
        if (QWidget* active = QApplication::activeWindow()) lastActive() = active;
    });
}

}  // namespace

void showAndActivate(QWidget* window)
{
    ensureTracking();
    if (!window) return;
    window = window->window();
    window->show();
    window->raise();
    window->activateWindow();
    lastActive() = window;
}

QWidget* frontCandidate()
{
    ensureTracking();
    if (QWidget* w = lastActive(); w && w->isVisible()) return w;
    if (QWidget* w = QApplication::activeWindow(); w && w->isVisible()) return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isHidden() && w->isWindow() && w->windowType() != Qt::Desktop) return w;
    return nullptr;
}

void bringApplicationToFront()
{
    QWidget* w = frontCandidate();
    if (!w) return;
    w->raise();
    w->activateWindow();
}

}  // namespace pixalune
