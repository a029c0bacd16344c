// The screen through xcb: the primary monitor's area and the root window's pixel
// format, grabbing its pixels (MIT-SHM when the server has it), the foreground
// window, the pointer. The program's screen coordinates start at the primary
// monitor's top-left corner; everything that leaves or enters here is moved by it.
//
// The grabber talks to the server over a connection of its own rather than Qt's:
// its round trips and its errors (a window that vanished between two requests, a
// refused shared-memory attach) then never reach Qt's event reader, which would
// print them as warnings, and the same code serves the benchmark without a Qt
// window system. Hotkeys, whose key events Qt must see, use Qt's connection.
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "platform/x11/x11_monitors.h"
#include "platform/x11/x11_pixels.h"
#include "platform/x11/x11_platform.h"
#include "platform/x11/x11_shm_segments.h"
#include "platform/x11/xcb_util.h"

namespace pixalune {

namespace {

// The screen is read in strips of about this size: all are asked for at once, and
// each is copied out while the server fills the next ones.
constexpr std::size_t kStripBytes = std::size_t{1} << 20;

}  // namespace

struct X11Platform::ScreenState {
    xcb_connection_t* connection = nullptr;
    int screenNumber = 0;
    xcb_window_t root = XCB_NONE;
    ServerPixelLayout layout;
    PixelFormat format = PixelFormat::Bgrx32;
    bool hasShm = false;
    bool hasXfixes = false;
    std::unique_ptr<ShmSegmentPool> segments;  // with MIT-SHM
    xcb_atom_t netActiveWindow = XCB_ATOM_NONE;
    Rect rootSize;
    Rect primary;                 // root coordinates
    bool primaryKnown = false;
    std::uint8_t randrFirstEvent = 0;

    ScreenState();
    ~ScreenState();

    void requireConnection() const;
    void readLayout();
    void initShm();
    void initXfixes();
    void initRandr();
    // The bytes of the primary monitor's area in the server's layout.
    std::size_t screenBytes();
    // Drops the errors of unchecked requests that nobody else reads on this connection.
    void drainEvents();

    Rect rootGeometry();
    Rect primaryArea();
    // Each returns the number of rows of the area it could read.
    int grabArea(Bitmap& into, int dstX, int dstY, int x, int y, int width, int height);
    // Reads the area (root coordinates) into a free segment that then becomes the
    // picture's pixels; nothing when no segment can be had, or the server's rows are
    // not the picture's.
    std::optional<Bitmap> grabIntoSegment(int x, int y, int width, int height, int& rowsRead);
    bool shmGetImage(const ShmSegment& segment, std::size_t offset, int x, int y, int width, int height);
    int requestStripsShm(const ShmSegment& segment, int x, int y, int width, int height,
                         const std::function<void(int top, int rows)>& eachStrip);
    int grabStripsShm(Bitmap& into, int dstX, int dstY, int x, int y, int width, int height);
    int grabStripsPlain(Bitmap& into, int dstX, int dstY, int x, int y, int width, int height);
    int rowsPerStrip(std::size_t line) const;

    xcb_window_t activeWindow();
    xcb_window_t frameOf(xcb_window_t window);
};

X11Platform::ScreenState::ScreenState()
{
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) return;
    xcb_prefetch_extension_data(connection, &xcb_shm_id);
    xcb_prefetch_extension_data(connection, &xcb_xfixes_id);
    xcb_prefetch_extension_data(connection, &xcb_randr_id);
    const xcb_screen_t* screen = xcb::screenOf(connection, screenNumber);
    if (!screen) return;
    root = screen->root;
    rootSize = {0, 0, screen->width_in_pixels, screen->height_in_pixels};
    // Size changes of the root window come as events from now on; the size is then read once.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    if (auto g = xcb::own(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr)))
        rootSize = {0, 0, g->width, g->height};
    readLayout();
    initShm();
    initXfixes();
    initRandr();
    netActiveWindow = xcb::internAtom(connection, "_NET_ACTIVE_WINDOW", true);
}

X11Platform::ScreenState::~ScreenState()
{
    if (!connection) return;
    segments.reset();
    xcb_disconnect(connection);
}

void X11Platform::ScreenState::requireConnection() const
{
    if (xcb_connection_has_error(connection) || root == XCB_NONE)
        throw Exception("Connexion au serveur X impossible");
}

void X11Platform::ScreenState::readLayout()
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_t* screen = xcb::screenOf(connection, screenNumber);
    layout.depth = screen->root_depth;
    layout.msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == screen->root_depth) {
            layout.bitsPerPixel = f.data->bits_per_pixel;
            layout.scanlinePad = f.data->scanline_pad;
        }
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual) {
                layout.redMask = v.data->red_mask;
                layout.greenMask = v.data->green_mask;
                layout.blueMask = v.data->blue_mask;
                layout.trueColor = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                                   v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR;
            }
    format = bitmapFormatFor(layout);
}

void X11Platform::ScreenState::initShm()
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!ext || !ext->present) return;
    auto version = xcb::own(xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
    if (!version) return;
    // A first segment the size of the root window, its pages only filled by the first grab.
    const std::size_t rootBytes = serverBytesPerLine(layout, rootSize.right) * static_cast<std::size_t>(rootSize.bottom);
    segments = std::make_unique<ShmSegmentPool>(connection);
    hasShm = segments->freeSegment(rootBytes, rootBytes) != nullptr;
    if (!hasShm) segments.reset();
}

std::size_t X11Platform::ScreenState::screenBytes()
{
    const Rect area = primaryArea();
    return serverBytesPerLine(layout, area.right - area.left) * static_cast<std::size_t>(area.bottom - area.top);
}

void X11Platform::ScreenState::initXfixes()
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!ext || !ext->present) return;
    // The server answers cursor requests only to clients that announced a version.
    auto version = xcb::own(xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    hasXfixes = version && version->major_version >= 1;
}

// Changes of the monitors come as events from now on; the primary one is then read again.
void X11Platform::ScreenState::initRandr()
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!ext || !ext->present) return;
    auto version = xcb::own(xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 3), nullptr));
    if (!version) return;
    randrFirstEvent = ext->first_event;
    xcb_randr_select_input(connection, root,
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
}

// Reads what the server has sent on this connection: the root window's size
// changes, the monitors' changes, and the errors of unchecked requests, which are dropped.
void X11Platform::ScreenState::drainEvents()
{
    while (auto event = xcb::own(xcb_poll_for_event(connection))) {
        const std::uint8_t type = event->response_type & 0x7F;
        if (randrFirstEvent != 0 && (type == randrFirstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                     type == randrFirstEvent + XCB_RANDR_NOTIFY)) {
            primaryKnown = false;
            continue;
        }
        if (type != XCB_CONFIGURE_NOTIFY) continue;
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get());
        if (configure->window == root) {
            rootSize = {0, 0, configure->width, configure->height};
            primaryKnown = false;
        }
    }
}

Rect X11Platform::ScreenState::rootGeometry()
{
    requireConnection();
    // Read at each use: the root window is resized when the display changes mode, and
    // says so with an event, which costs no round trip to the server.
    drainEvents();
    return rootSize;
}

// Read again only after the server said the monitors changed.
Rect X11Platform::ScreenState::primaryArea()
{
    const Rect rootArea = rootGeometry();
    if (!primaryKnown) {
        primary = readPrimaryArea(connection, root, rootArea);
        primaryKnown = true;
    }
    return primary;
}

int X11Platform::ScreenState::rowsPerStrip(std::size_t line) const
{
    return static_cast<int>(std::clamp<std::size_t>(line ? kStripBytes / line : 1, 1, 0x7FFF));
}

// Reads the area into the segment, one request per strip, all sent before the first
// answer is awaited: the server works through them without waiting for this process,
// which handles each strip (`eachStrip`) as soon as it is answered, while the server
// fills the next ones. Returns the number of rows read: a request the server refuses
// (the screen changed size meanwhile) leaves the rest unread.
int X11Platform::ScreenState::requestStripsShm(const ShmSegment& segment, int x, int y, int width, int height,
                                              const std::function<void(int top, int rows)>& eachStrip)
{
    const std::size_t line = serverBytesPerLine(layout, width);
    const int rows = rowsPerStrip(line);
    std::vector<xcb_shm_get_image_cookie_t> cookies;
    for (int top = 0; top < height; top += rows)
        cookies.push_back(xcb_shm_get_image(connection, root, static_cast<std::int16_t>(x),
                                            static_cast<std::int16_t>(y + top), static_cast<std::uint16_t>(width),
                                            static_cast<std::uint16_t>(std::min(rows, height - top)), ~0u,
                                            XCB_IMAGE_FORMAT_Z_PIXMAP, segment.id,
                                            static_cast<std::uint32_t>(static_cast<std::size_t>(top) * line)));
    int read = 0;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        xcb_generic_error_t* error = nullptr;
        auto reply = xcb::own(xcb_shm_get_image_reply(connection, cookies[i], &error));
        auto ownedError = xcb::own(error);
        if (!reply || read < static_cast<int>(i) * rows) {
            read = std::min(read, static_cast<int>(i) * rows);
            continue;  // every answer is still collected
        }
        const int top = static_cast<int>(i) * rows;
        const int h = std::min(rows, height - top);
        eachStrip(top, h);
        read = top + h;
    }
    return read;
}

bool X11Platform::ScreenState::shmGetImage(const ShmSegment& segment, std::size_t offset, int x, int y, int width,
                                           int height)
{
    xcb_generic_error_t* error = nullptr;
    auto reply = xcb::own(xcb_shm_get_image_reply(
        connection,
        xcb_shm_get_image(connection, root, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, segment.id, static_cast<std::uint32_t>(offset)),
        &error));
    auto ownedError = xcb::own(error);
    return reply != nullptr;
}

// One request for the whole area: the server writes it straight into the segment,
// which nothing in this process reads or writes afterwards. The bits without colour
// stay as the server left them; the picture says so instead of clearing them, which
// would take a pass over every pixel as long as the server's own copy.
std::optional<Bitmap> X11Platform::ScreenState::grabIntoSegment(int x, int y, int width, int height, int& rowsRead)
{
    const std::size_t stride = Bitmap::strideFor(width, format);
    if (!serverRowsAreBitmapRows(layout) || serverBytesPerLine(layout, width) != stride) return std::nullopt;
    ShmSegment* segment = segments->freeSegment(stride * static_cast<std::size_t>(height), screenBytes());
    if (!segment) return std::nullopt;
    // A request the server refuses (the screen changed size meanwhile) reads nothing.
    rowsRead = shmGetImage(*segment, 0, x, y, width, height) ? height : 0;
    return Bitmap::wrapping(width, height, format, segments->lend(*segment), true);
}

// Reads the area through a segment used only to pass the rows, each strip copied out.
int X11Platform::ScreenState::grabStripsShm(Bitmap& into, int dstX, int dstY, int x, int y, int width, int height)
{
    const std::size_t line = serverBytesPerLine(layout, width);
    ShmSegment* segment = segments->freeSegment(line * static_cast<std::size_t>(height), screenBytes());
    if (!segment) {
        hasShm = false;
        return grabStripsPlain(into, dstX, dstY, x, y, width, height);
    }
    const std::size_t bytesPerPixel = static_cast<std::size_t>(into.bitsPerPixel() / 8);
    return requestStripsShm(*segment, x, y, width, height, [&](int top, int rows) {
        for (int r = top; r < top + rows; ++r)
            copyServerRow(layout, segment->address + static_cast<std::size_t>(r) * line,
                          into.mutableRow(dstY + r) + static_cast<std::size_t>(dstX) * bytesPerPixel, width);
    });
}

int X11Platform::ScreenState::grabStripsPlain(Bitmap& into, int dstX, int dstY, int x, int y, int width, int height)
{
    const std::size_t line = serverBytesPerLine(layout, width);
    const int rows = rowsPerStrip(line);
    const std::size_t bytesPerPixel = static_cast<std::size_t>(into.bitsPerPixel() / 8);
    auto request = [&](int top) {
        const int h = std::min(rows, height - top);
        return xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(x),
                             static_cast<std::int16_t>(y + top), static_cast<std::uint16_t>(width),
                             static_cast<std::uint16_t>(h), ~0u);
    };
    xcb_get_image_cookie_t pending = request(0);
    for (int top = 0; top < height; top += rows) {
        const bool more = top + rows < height;
        xcb_get_image_cookie_t next{};
        if (more) next = request(top + rows);
        xcb_generic_error_t* error = nullptr;
        auto reply = xcb::own(xcb_get_image_reply(connection, pending, &error));
        auto ownedError = xcb::own(error);
        const int h = std::min(rows, height - top);
        if (!reply || static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < line * static_cast<std::size_t>(h)) {
            if (more) xcb::own(xcb_get_image_reply(connection, next, nullptr));
            return top;
        }
        const std::uint8_t* data = xcb_get_image_data(reply.get());
        for (int r = 0; r < h; ++r)
            copyServerRow(layout, data + static_cast<std::size_t>(r) * line,
                          into.mutableRow(dstY + top + r) + static_cast<std::size_t>(dstX) * bytesPerPixel, width);
        pending = next;
    }
    return height;
}

int X11Platform::ScreenState::grabArea(Bitmap& into, int dstX, int dstY, int x, int y, int width, int height)
{
    if (hasShm) return grabStripsShm(into, dstX, dstY, x, y, width, height);
    return grabStripsPlain(into, dstX, dstY, x, y, width, height);
}

xcb_window_t X11Platform::ScreenState::activeWindow()
{
    if (netActiveWindow != XCB_ATOM_NONE) {
        auto prop = xcb::own(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, netActiveWindow, XCB_ATOM_WINDOW, 0, 1), nullptr));
        if (prop && prop->type == XCB_ATOM_WINDOW && prop->format == 32 && xcb_get_property_value_length(prop.get()) >= 4) {
            xcb_window_t w;
            std::memcpy(&w, xcb_get_property_value(prop.get()), 4);
            if (w != XCB_NONE) return w;
        }
    }
    // No window manager announcing it: the window holding the keyboard focus.
    auto focus = xcb::own(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == root)
        return XCB_NONE;
    return focus->focus;
}

// Climbs to the ancestor just below the root: the frame the window manager drew.
xcb_window_t X11Platform::ScreenState::frameOf(xcb_window_t window)
{
    for (int depth = 0; depth < 64 && window != XCB_NONE; ++depth) {
        auto tree = xcb::own(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree) return XCB_NONE;  // gone meanwhile
        if (tree->parent == root || tree->parent == XCB_NONE) return window;
        window = tree->parent;
    }
    return XCB_NONE;
}

namespace {

// Zero bytes are black in every screen format.
void blackenOutside(Bitmap& b, const Rect& keep)
{
    const std::size_t bytesPerPixel = static_cast<std::size_t>(b.bitsPerPixel() / 8);
    const bool emptyKeep = keep.left >= keep.right || keep.top >= keep.bottom;
    for (int y = 0; y < b.height(); ++y) {
        std::uint8_t* row = b.mutableRow(y);
        if (emptyKeep || y < keep.top || y >= keep.bottom) {
            std::memset(row, 0, b.stride());
            continue;
        }
        std::memset(row, 0, static_cast<std::size_t>(keep.left) * bytesPerPixel);
        const std::size_t end = static_cast<std::size_t>(keep.right) * bytesPerPixel;
        std::memset(row + end, 0, b.stride() - end);
    }
}

}  // namespace

X11Platform::ScreenState& X11Platform::screenState()
{
    if (!screen_) screen_.reset(new ScreenState);
    return *screen_;
}

void X11Platform::StateDeleter::operator()(ScreenState* s) const { delete s; }

int X11Platform::width()
{
    const Rect r = screenState().primaryArea();
    return r.right - r.left;
}

int X11Platform::height()
{
    const Rect r = screenState().primaryArea();
    return r.bottom - r.top;
}

Point X11Platform::origin()
{
    const Rect r = screenState().primaryArea();
    return {r.left, r.top};
}

int X11Platform::bitsPerPixel() { return pixalune::bitsPerPixel(screenState().format); }

PixelFormat X11Platform::format() { return screenState().format; }

void X11Platform::releaseSpareBuffers()
{
    ScreenState& s = screenState();
    if (s.segments) s.segments->releaseFree();
}

Bitmap X11Platform::grab(const Rect& area)
{
    ScreenState& s = screenState();
    s.requireConnection();
    if (!s.layout.trueColor || (s.layout.bitsPerPixel % 8) != 0)
        throw Exception("Format d'écran non géré : " + std::to_string(s.layout.depth) + " bits");
    const int width = static_cast<int>(std::max<long long>(static_cast<long long>(area.right) - area.left, 0));
    const int height = static_cast<int>(std::max<long long>(static_cast<long long>(area.bottom) - area.top, 0));
    // From the program's coordinates to the root window's; every monitor can be read
    // (a window's own rectangle may lie on another one).
    const Rect primary = s.primaryArea();
    const Rect screenRect = s.rootGeometry();
    const long long rootX = static_cast<long long>(area.left) + primary.left;
    const long long rootY = static_cast<long long>(area.top) + primary.top;
    const int left = static_cast<int>(std::clamp<long long>(rootX, screenRect.left, screenRect.right));
    const int top = static_cast<int>(std::clamp<long long>(rootY, screenRect.top, screenRect.bottom));
    const int right = static_cast<int>(std::clamp<long long>(rootX + width, left, screenRect.right));
    const int bottom = static_cast<int>(std::clamp<long long>(rootY + height, top, screenRect.bottom));
    const int dstX = static_cast<int>(left - rootX), dstY = static_cast<int>(top - rootY);
    int rowsRead = 0;
    const bool wholeOnScreen = width > 0 && height > 0 && dstX == 0 && dstY == 0 && right - left == width &&
                               bottom - top == height;
    if (wholeOnScreen && s.hasShm) {
        if (std::optional<Bitmap> read = s.grabIntoSegment(left, top, width, height, rowsRead)) {
            s.drainEvents();
            // Rows the server could not give are black.
            if (rowsRead < height) blackenOutside(*read, {0, 0, width, rowsRead});
            read->changed();
            return std::move(*read);
        }
    }
    Bitmap into(width, height, s.format);
    if (left < right && top < bottom) rowsRead = s.grabArea(into, dstX, dstY, left, top, right - left, bottom - top);
    s.drainEvents();
    // Whatever lies outside the screen, or could not be read, is black.
    blackenOutside(into, {dstX, dstY, dstX + (right - left), dstY + rowsRead});
    into.changed();
    return into;
}

std::optional<Rect> X11Platform::foregroundWindowFrame()
{
    ScreenState& s = screenState();
    s.requireConnection();
    const xcb_window_t frameWindow = s.frameOf(s.activeWindow());
    if (frameWindow == XCB_NONE) return std::nullopt;
    auto g = xcb::own(xcb_get_geometry_reply(s.connection, xcb_get_geometry(s.connection, frameWindow), nullptr));
    if (!g) return std::nullopt;
    // The frame is a child of the root, so its position is already in screen coordinates;
    // the outer rectangle includes the border on each side.
    const int outerW = g->width + 2 * g->border_width, outerH = g->height + 2 * g->border_width;
    const Rect primary = s.primaryArea();
    const int left = g->x - primary.left, top = g->y - primary.top;
    return Rect{left, top, left + outerW, top + outerH};
}

std::optional<CursorImage> X11Platform::cursorImage()
{
    ScreenState& s = screenState();
    if (xcb_connection_has_error(s.connection) || !s.hasXfixes) return std::nullopt;
    auto reply = xcb::own(xcb_xfixes_get_cursor_image_reply(s.connection, xcb_xfixes_get_cursor_image(s.connection), nullptr));
    if (!reply) return std::nullopt;
    const std::size_t count = static_cast<std::size_t>(reply->width) * reply->height;
    if (static_cast<std::size_t>(xcb_xfixes_get_cursor_image_cursor_image_length(reply.get())) < count) return std::nullopt;
    const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply.get());
    const Rect primary = s.primaryArea();
    CursorImage cursor;
    cursor.position = {reply->x - primary.left, reply->y - primary.top};
    cursor.hotspot = {reply->xhot, reply->yhot};
    cursor.width = reply->width;
    cursor.height = reply->height;
    cursor.argb.assign(pixels, pixels + count);
    return cursor;
}

Point X11Platform::cursorPosition()
{
    ScreenState& s = screenState();
    s.requireConnection();
    auto p = xcb::own(xcb_query_pointer_reply(s.connection, xcb_query_pointer(s.connection, s.root), nullptr));
    if (!p) return {};
    const Rect primary = s.primaryArea();
    return {p->root_x - primary.left, p->root_y - primary.top};
}

}  // namespace pixalune
