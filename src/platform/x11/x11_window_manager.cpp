// What the window manager is told about the program's windows, on Qt's own
// connection: staying out of the taskbar, the size of the frame it will draw,
// and the overlay's place in the stack.
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

#include "platform/x11/qt_connection.h"
#include "platform/x11/x11_platform.h"
#include "platform/x11/xcb_util.h"

namespace pixalune {

namespace {

// How long the window manager has to answer a request for the frame's size.
constexpr auto kFrameExtentsWait = std::chrono::milliseconds(1000);
constexpr auto kFrameExtentsPoll = std::chrono::milliseconds(5);

constexpr std::uint32_t kNetWmStateAdd = 1;
constexpr std::uint32_t kSourceApplication = 1;

xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t window)
{
    auto tree = xcb::own(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    return tree ? tree->root : xcb_window_t{XCB_NONE};
}

std::vector<xcb_atom_t> atomList(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    auto reply = xcb::own(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) return {};
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    return {atoms, atoms + xcb_get_property_value_length(reply.get()) / 4};
}

bool contains(const std::vector<xcb_atom_t>& list, xcb_atom_t atom)
{
    for (xcb_atom_t a : list)
        if (a == atom) return true;
    return false;
}

// A message to the window manager about one window, as the window-manager hints
// standard has clients send them: to the root window, for the manager to redirect.
void sendToWindowManager(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                         const std::uint32_t (&data)[5])
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    for (int i = 0; i < 5; ++i) message.data.data32[i] = data[i];
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
}

bool readFrameExtents(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, FrameExtents& extents)
{
    auto reply = xcb::own(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) < 16)
        return false;
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // A frame larger than any screen is a value that makes no sense: none announced.
    for (int i = 0; i < 4; ++i)
        if (v[i] > 4096) return false;
    extents = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
    return true;
}

// The ancestor just below the root: the frame the window manager put around the window.
xcb_window_t topLevelOf(xcb_connection_t* c, xcb_window_t window)
{
    for (int depth = 0; depth < 64 && window != XCB_NONE; ++depth) {
        auto tree = xcb::own(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree) return XCB_NONE;
        if (tree->parent == tree->root || tree->parent == XCB_NONE) return window;
        window = tree->parent;
    }
    return XCB_NONE;
}

struct SkipStateAtoms {
    xcb_atom_t state, skipTaskbar, skipPager;
};

std::optional<SkipStateAtoms> skipStateAtoms(xcb_connection_t* c)
{
    const SkipStateAtoms atoms{xcb::internAtom(c, "_NET_WM_STATE"), xcb::internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                               xcb::internAtom(c, "_NET_WM_STATE_SKIP_PAGER")};
    if (atoms.state == XCB_ATOM_NONE || atoms.skipTaskbar == XCB_ATOM_NONE || atoms.skipPager == XCB_ATOM_NONE)
        return std::nullopt;
    return atoms;
}

void requestSkipStates(xcb_connection_t* c, xcb_window_t window, const SkipStateAtoms& atoms)
{
    if (const xcb_window_t root = rootOf(c, window); root != XCB_NONE)
        sendToWindowManager(c, root, window, atoms.state,
                            {kNetWmStateAdd, atoms.skipTaskbar, atoms.skipPager, kSourceApplication, 0});
}

}  // namespace

// A window hidden while minimized is withdrawn by the window manager in its own
// time, and the withdrawal removes the window's states: when it comes after the
// property was written for the next showing, the window would come back in the
// taskbar. So the states are asked for once more when the window is mapped.
struct X11Platform::SkipStateWatch : QAbstractNativeEventFilter {
    std::vector<xcb_window_t> waiting;

    SkipStateWatch() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~SkipStateWatch() override
    {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (waiting.empty() || eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) return false;
        const xcb_window_t window = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
        const auto found = std::find(waiting.begin(), waiting.end(), window);
        if (found == waiting.end()) return false;
        waiting.erase(found);
        xcb_connection_t* c = qtConnection();
        if (const auto atoms = c ? skipStateAtoms(c) : std::nullopt) {
            requestSkipStates(c, window, *atoms);
            xcb_flush(c);
        }
        return false;
    }
};

void X11Platform::StateDeleter::operator()(SkipStateWatch* s) const { delete s; }

// The window manager drops a window's states when the window is hidden, so they
// are said again before each showing: in the property it reads when it takes the
// window in (added to what Qt put there), and as a request for a window already
// shown or once a hidden one is mapped.
void X11Platform::keepOffTaskbar(std::uintptr_t nativeWindow)
{
    xcb_connection_t* c = qtConnection();
    if (!c || !nativeWindow) return;
    const auto window = static_cast<xcb_window_t>(nativeWindow);
    const auto atoms = skipStateAtoms(c);
    if (!atoms) return;

    std::vector<xcb_atom_t> states = atomList(c, window, atoms->state);
    for (xcb_atom_t wanted : {atoms->skipTaskbar, atoms->skipPager})
        if (!contains(states, wanted)) states.push_back(wanted);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms->state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());

    auto attributes = xcb::own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED) {
        requestSkipStates(c, window, *atoms);
    } else if (QCoreApplication::instance()) {
        if (!skipStateWatch_) skipStateWatch_.reset(new SkipStateWatch);
        auto& waiting = skipStateWatch_->waiting;
        if (std::find(waiting.begin(), waiting.end(), window) == waiting.end()) waiting.push_back(window);
    }
    xcb_flush(c);
}

// Asked before the first showing, as the window-manager hints standard provides;
// a window manager that does not offer it, or does not answer in time, announces none.
static bool announcedFrameExtents(std::uintptr_t nativeWindow, FrameExtents& extents)
{
    extents = {};
    xcb_connection_t* c = qtConnection();
    if (!c || !nativeWindow) return false;
    const auto window = static_cast<xcb_window_t>(nativeWindow);
    const xcb_window_t root = rootOf(c, window);
    const xcb_atom_t supported = xcb::internAtom(c, "_NET_SUPPORTED", true);
    const xcb_atom_t request = xcb::internAtom(c, "_NET_REQUEST_FRAME_EXTENTS", true);
    const xcb_atom_t property = xcb::internAtom(c, "_NET_FRAME_EXTENTS", true);
    if (root == XCB_NONE || supported == XCB_ATOM_NONE || request == XCB_ATOM_NONE || property == XCB_ATOM_NONE)
        return false;
    if (readFrameExtents(c, window, property, extents)) return true;
    if (!contains(atomList(c, root, supported), request)) return false;

    sendToWindowManager(c, root, window, request, {0, 0, 0, 0, 0});
    xcb_flush(c);
    const auto deadline = std::chrono::steady_clock::now() + kFrameExtentsWait;
    while (!readFrameExtents(c, window, property, extents)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            extents = {};
            return false;
        }
        std::this_thread::sleep_for(kFrameExtentsPoll);
    }
    return true;
}

std::optional<FrameExtents> X11Platform::frameExtents(std::uintptr_t nativeWindow)
{
    FrameExtents extents;
    if (!announcedFrameExtents(nativeWindow, extents)) return std::nullopt;
    return extents;
}

void X11Platform::stackBelow(std::uintptr_t nativeWindow, std::uintptr_t above)
{
    xcb_connection_t* c = qtConnection();
    if (!c || !nativeWindow || !above) return;
    const auto window = static_cast<xcb_window_t>(nativeWindow);
    const xcb_window_t sibling = topLevelOf(c, static_cast<xcb_window_t>(above));
    // Only a window of the root's own can be stacked among the frames (the tray
    // icon's window, say, lives inside the tray).
    if (sibling == XCB_NONE || sibling == window || topLevelOf(c, window) != window) return;
    const std::uint32_t values[] = {sibling, XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(c);
}

}  // namespace pixalune
