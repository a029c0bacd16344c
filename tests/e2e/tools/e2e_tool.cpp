// Helper for the end-to-end tests, independent of the program under test:
//   pattern [--title T] [--geometry WxH+X+Y] [--all-monitors]
//                                               shows a known picture (the primary screen by
//                                               default, every monitor with --all-monitors)
//   screenshot FILE.png                         writes the screen (every monitor) through a plain GetImage
//   clipboard-owners                            prints "ready", then "owner WINDOW" each time a client
//                                               takes the clipboard (even the one that already has it)
//   rootimage FILE.ppm                          the root window through one GetImage, without Qt: quick
//                                               enough to poll while waiting for a still screen
//   keygrab check                               exit 0 when Print is grabbed by another client
//   keygrab hold                                grabs Print and Alt+Print until killed
//   tray                                        shows a tray icon; prints "activate" or "context"
//                                               on each left click or context request
//   iconic WINDOW                               marks a window iconic (WM_STATE), as a window
//                                               manager does, without unmapping it: the state a
//                                               manager leaves when it ignores the un-minimize
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xfixes.h>

namespace {

// A picture whose every region differs: colour bands, a gradient, stripes and
// an asymmetric letter, so that a flip, a shift or a channel swap shows.
QImage knownPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int r = (x * 255) / std::max(1, w - 1);
            int g = (y * 255) / std::max(1, h - 1);
            int b = ((x / 8 + y / 8) % 2) ? 200 : 40;
            line[x] = qRgb(r, g, b);
        }
    }
    QPainter p(&img);
    p.fillRect(QRect(w / 10, h / 10, w / 5, h / 5), QColor(255, 0, 0));
    p.fillRect(QRect(w / 2, h / 8, w / 6, h / 4), QColor(0, 0, 255));
    p.fillRect(QRect(w / 5, h * 3 / 5, w / 4, h / 6), QColor(0, 255, 0));
    p.setPen(QColor(255, 255, 255));
    QFont f("Liberation Sans");
    f.setPixelSize(std::max(12, h / 12));
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, h / 2, w, h / 4), Qt::AlignCenter, "F Pixalune 47");
    // Lone pixels with distinct channels near the corners.
    img.setPixel(0, 0, qRgb(1, 2, 3));
    img.setPixel(w - 1, h - 1, qRgb(250, 128, 7));
    return img;
}

class PatternWindow : public QWidget {
public:
    explicit PatternWindow(QSize size) : picture_(knownPicture(size.width(), size.height())) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, picture_);
    }

private:
    QImage picture_;
};

// A desktop window stays below every other window, the tray host included; Qt
// has no flag for it, so the type is set on the native window before it is mapped.
void markAsDesktop(QWidget& window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;  // on Wayland the full-screen state covers the output instead
    const xcb_window_t id = static_cast<xcb_window_t>(window.winId());
    xcb_connection_t* c = x11->connection();
    auto atom = [c](const char* name) {
        auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> r(xcb_intern_atom_reply(c, cookie, nullptr), &free);
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    xcb_flush(c);
}

int pattern(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString title = "pixalune-pattern";
    QRect geometry;
    bool allMonitors = false;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--all-monitors")) allMonitors = true;
        else if (i + 1 >= argc) break;
        else if (!std::strcmp(argv[i], "--title")) title = argv[++i];
        else if (!std::strcmp(argv[i], "--geometry")) {
            int w, h, x, y;
            if (std::sscanf(argv[++i], "%dx%d+%d+%d", &w, &h, &x, &y) == 4) geometry = QRect(x, y, w, h);
        }
    }
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRect screen = allMonitors ? primary->virtualGeometry() : primary->geometry();
    PatternWindow window(geometry.isNull() ? screen.size() : geometry.size());
    window.setWindowTitle(title);
    if (geometry.isNull()) {
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(screen);
        markAsDesktop(window);
    } else {
        window.setGeometry(geometry);
    }
    if (geometry.isNull() && !qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        window.showFullScreen();
    else
        window.show();
    std::printf("shown\n");
    std::fflush(stdout);
    return app.exec();
}

int tray(int argc, char** argv)
{
    QApplication app(argc, argv);
    QPixmap icon(16, 16);
    icon.fill(Qt::blue);
    QSystemTrayIcon trayIcon{QIcon(icon)};
    QObject::connect(&trayIcon, &QSystemTrayIcon::activated, [](QSystemTrayIcon::ActivationReason reason) {
        std::printf("%s\n", reason == QSystemTrayIcon::Context ? "context" : "activate");
        std::fflush(stdout);
    });
    trayIcon.show();
    std::printf("shown\n");
    std::fflush(stdout);
    return app.exec();
}

int screenshot(int argc, char** argv)
{
    if (argc < 3) return 2;
    QGuiApplication app(argc, argv);
    const QList<QScreen*> screens = QGuiApplication::screens();
    QImage img = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB888);
    if (screens.size() > 1) {
        // Every monitor at its place on the root window; what no monitor shows is black.
        const QRect all = QGuiApplication::primaryScreen()->virtualGeometry();
        QImage whole(all.size(), QImage::Format_RGB888);
        whole.fill(Qt::black);
        QPainter p(&whole);
        for (QScreen* screen : screens)
            p.drawImage(screen->geometry().topLeft() - all.topLeft(),
                        screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB888));
        p.end();
        img = whole;
    }
    return img.save(argv[2], "PNG") ? 0 : 1;
}

struct Conn {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    Conn()
    {
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) return;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~Conn() { if (c) xcb_disconnect(c); }
};

// 24- and 32-bit TrueColor roots only (Xvfb's depth 24): 4 bytes per pixel, blue first.
int rootimage(int argc, char** argv)
{
    if (argc < 3) return 2;
    Conn x;
    if (!x.c || xcb_connection_has_error(x.c)) return 3;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data;
    const int w = screen->width_in_pixels, h = screen->height_in_pixels;
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 4;
    std::fprintf(out, "P6\n%d %d\n255\n", w, h);
    // In bands: one request for a whole 8K screen would pass the server's request size.
    const int band = std::max(1, (1 << 22) / (4 * w));
    std::string rgb;
    bool ok = true;
    for (int top = 0; top < h && ok; top += band) {
        const int rows = std::min(band, h - top);
        std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> reply(
            xcb_get_image_reply(x.c, xcb_get_image(x.c, XCB_IMAGE_FORMAT_Z_PIXMAP, x.root, 0, static_cast<int16_t>(top),
                                                   static_cast<uint16_t>(w), static_cast<uint16_t>(rows), ~0u),
                                nullptr),
            &free);
        if (!reply || xcb_get_image_data_length(reply.get()) < 4 * w * rows) {
            ok = false;
            break;
        }
        const uint8_t* data = xcb_get_image_data(reply.get());
        rgb.resize(static_cast<std::size_t>(3) * w * rows);
        for (int i = 0; i < w * rows; ++i) {
            rgb[3 * i] = static_cast<char>(data[4 * i + 2]);
            rgb[3 * i + 1] = static_cast<char>(data[4 * i + 1]);
            rgb[3 * i + 2] = static_cast<char>(data[4 * i]);
        }
        ok = std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
    }
    ok = std::fclose(out) == 0 && ok;
    return ok ? 0 : 5;
}

xcb_keycode_t printKeycode(xcb_connection_t* c)
{
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, 0xff61 /* XK_Print */);
    xcb_keycode_t code = codes ? codes[0] : 0;
    free(codes);
    xcb_key_symbols_free(syms);
    return code;
}

bool grab(Conn& x, xcb_keycode_t code, uint16_t mods)
{
    auto cookie = xcb_grab_key_checked(x.c, 1, x.root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    std::unique_ptr<xcb_generic_error_t, decltype(&free)> err(xcb_request_check(x.c, cookie), &free);
    return !err;
}

int keygrab(int argc, char** argv)
{
    if (argc < 3) return 2;
    Conn x;
    if (!x.c || xcb_connection_has_error(x.c)) return 3;
    xcb_keycode_t code = printKeycode(x.c);
    if (!code) return 4;
    if (!std::strcmp(argv[2], "check")) {
        if (!grab(x, code, 0)) return 0;  // someone else holds it
        xcb_ungrab_key(x.c, code, x.root, 0);
        xcb_flush(x.c);
        return 1;
    }
    if (!std::strcmp(argv[2], "hold")) {
        // A probe may hold the key for an instant: try again for a few seconds.
        bool held = false;
        for (int attempt = 0; attempt < 100 && !held; ++attempt) {
            held = grab(x, code, 0) && grab(x, code, XCB_MOD_MASK_1);
            if (!held) {
                xcb_ungrab_key(x.c, code, x.root, 0);
                xcb_ungrab_key(x.c, code, x.root, XCB_MOD_MASK_1);
                usleep(50 * 1000);
            }
        }
        if (!held) return 5;
        std::printf("held\n");
        std::fflush(stdout);
        for (;;) pause();
    }
    return 2;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

int iconic(int argc, char** argv)
{
    if (argc < 3) return 2;
    Conn x;
    if (!x.c || xcb_connection_has_error(x.c)) return 3;
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0));
    const xcb_atom_t wmState = internAtom(x.c, "WM_STATE");
    const uint32_t iconicState[] = {3 /* IconicState */, XCB_NONE};
    auto cookie = xcb_change_property_checked(x.c, XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32, 2, iconicState);
    std::unique_ptr<xcb_generic_error_t, decltype(&free)> err(xcb_request_check(x.c, cookie), &free);
    return err ? 4 : 0;
}

int clipboardOwners()
{
    Conn x;
    if (!x.c || xcb_connection_has_error(x.c)) return 3;
    std::unique_ptr<xcb_xfixes_query_version_reply_t, decltype(&free)> version(
        xcb_xfixes_query_version_reply(x.c, xcb_xfixes_query_version(x.c, 5, 0), nullptr), &free);
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(x.c, &xcb_xfixes_id);
    if (!version || !ext || !ext->present) return 4;
    const xcb_atom_t clipboard = internAtom(x.c, "CLIPBOARD");
    const xcb_window_t watcher = xcb_generate_id(x.c);
    xcb_create_window(x.c, XCB_COPY_FROM_PARENT, watcher, x.root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_xfixes_select_selection_input(x.c, watcher, clipboard, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    // Once the server has answered, every later change is reported.
    xcb_get_input_focus_reply_t* sync = xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr);
    free(sync);
    std::printf("ready\n");
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(x.c)) {
        if ((event->response_type & 0x7F) == ext->first_event + XCB_XFIXES_SELECTION_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
            std::printf("owner %u\n", static_cast<unsigned>(notify->owner));
            std::fflush(stdout);
        }
        free(event);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    if (!std::strcmp(argv[1], "pattern")) return pattern(argc, argv);
    if (!std::strcmp(argv[1], "screenshot")) return screenshot(argc, argv);
    if (!std::strcmp(argv[1], "rootimage")) return rootimage(argc, argv);
    if (!std::strcmp(argv[1], "clipboard-owners")) return clipboardOwners();
    if (!std::strcmp(argv[1], "keygrab")) return keygrab(argc, argv);
    if (!std::strcmp(argv[1], "tray")) return tray(argc, argv);
    if (!std::strcmp(argv[1], "iconic")) return iconic(argc, argv);
    return 2;
}
