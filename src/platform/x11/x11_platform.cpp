#include "platform/x11/x11_platform.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

#include "platform/x11/qt_connection.h"

namespace pixalune {

namespace {

// The box's text as a property of its X window, so that tools outside the
// program (and the end-to-end tests) can read what it says. The box's window is
// made already: QWidget::winId() would mark the box a native widget, and Qt makes
// every child of a native widget's parent (here the box's owner) native with it.
void publishText(QWidget& box, const QString& text)
{
    xcb_connection_t* c = qtConnection();
    const QWindow* window = box.windowHandle();
    if (!c || !window) return;
    auto intern = [c](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    };
    const xcb_atom_t property = intern("_PIXALUNE_MESSAGE_TEXT");
    const xcb_atom_t utf8 = intern("UTF8_STRING");
    if (property == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return;
    const QByteArray bytes = text.toUtf8();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), property, utf8, 8,
                        static_cast<uint32_t>(bytes.size()), bytes.constData());
    xcb_flush(c);
}

}  // namespace

X11Platform::X11Platform(QIcon (*programIcon)())
    : clipboard_([this] { return format(); }),
      tray_(programIcon),
      dialogs_(printer_, [this] { return primaryScreenArea(); }, publishText)
{
}

X11Platform::~X11Platform() = default;

// The primary screen, where boxes are centred; a box must show even when the
// display cannot be asked (then Qt's idea of the primary screen is used).
QRect X11Platform::primaryScreenArea()
{
    try {
        const Point corner = origin();
        return QRect(corner.x, corner.y, width(), height());
    } catch (const std::exception&) {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry() : QRect();
    }
}

}  // namespace pixalune
