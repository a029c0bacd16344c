#include <QGuiApplication>
#include <memory>
#include <xcb/xcb.h>

#include "platform/x11/x11_platform.h"

namespace pixalune {

void X11Platform::flushDisplay()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    // Qt's windows draw through this connection: once the server has answered a
    // request sent after the drawing, the drawing is on the screen.
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &free);
}

}  // namespace pixalune
