#include "ui/widgets/front_window.h"

#include <QApplication>
#include <QPointer>
#include <QWindow>

namespace pixalune {

namespace {

QPointer<QWidget>& lastActive()
{
    static QPointer<QWidget> window;
    return window;
}

bool unmanaged(const QWidget* w) { return w->windowFlags().testFlag(Qt::X11BypassWindowManagerHint); }

// A window the desktop minimized is still visible to Qt, so showing it does
// nothing: it comes back only once its minimized state is cleared (on X11 Qt maps
// it again, which takes it out of the iconic state, and activates it once it is
// mapped). Nothing waits for the desktop: one that ignores the request leaves the
// window where it is, and the caller goes on.
void restoreIfMinimized(QWidget* w)
{
    if (w->windowState().testFlag(Qt::WindowMinimized)) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
}

// The window manager neither focuses nor stacks an unmanaged window: ask for
// the keyboard directly.
void activate(QWidget* w)
{
    w->activateWindow();
    if (!unmanaged(w) || !w->isVisible()) return;
    if (auto* own = dynamic_cast<UnmanagedWindow*>(w)) own->takeKeyboardFocus();
}

QWidget* widgetOf(QWindow* window)
{
    if (!window) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window) return w;
    return nullptr;
}

// Follows the activations, also those the window system makes on its own.
void onActivationChanged(QWindow* focusWindow)
{
    QWidget* active = widgetOf(focusWindow);
    if (active) {
        lastActive() = active;
        // A managed window of ours activated while an unmanaged one is still up
        // (a hotkey during a selection) must be seen in front of it, with the
        // unmanaged one right behind it, still above the other programs' windows.
        if (!unmanaged(active))
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != active && unmanaged(w) && w->isVisible())
                    if (auto* own = dynamic_cast<UnmanagedWindow*>(w)) own->stackBelow(*active);
        return;
    }
    // The keyboard left the program while its unmanaged window covers the
    // screen and was the active one: take it back, or Escape could not reach it.
    QWidget* last = lastActive();
    if (last && unmanaged(last) && last->isVisible()) activate(last);
}

void ensureTracking()
{
    static bool connected = false;
    if (connected || !qApp) return;
    connected = true;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, &onActivationChanged);
}

}  // namespace

void showAndActivate(QWidget* window)
{
    ensureTracking();
    if (!window) return;
    window = window->window();
    // Before showing: a hidden window shown while still minimized would come back minimized.
    restoreIfMinimized(window);
    window->show();
    window->raise();
    lastActive() = window;
    activate(window);
}

QWidget* frontCandidate()
{
    ensureTracking();
    if (QWidget* w = lastActive(); w && w->isVisible()) return w;
    if (QWidget* w = QApplication::activeWindow(); w && w->isVisible()) return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow() && w->windowType() != Qt::Desktop) return w;
    return nullptr;
}

void bringApplicationToFront()
{
    QWidget* w = frontCandidate();
    if (!w) return;
    restoreIfMinimized(w);
    w->raise();
    activate(w);
}

}  // namespace pixalune
