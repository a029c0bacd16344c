// Global hotkeys as passive key grabs on the root window, on Qt's own xcb
// connection: the server sends a grabbed key's events to the connection that
// grabbed it, and only that connection's events reach Qt's native event filter.
// Atoms are a table of this process, numbered like the system's string atoms.
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdio>
#include <map>
#include <vector>

#include "platform/x11/x11_platform.h"
#include "platform/x11/xcb_util.h"

namespace pixalune {

namespace {

constexpr unsigned MOD_CONTROL = 2, MOD_SHIFT = 4, MOD_WIN = 8;
constexpr std::uint16_t kFirstAtom = 0xC000;
// Modifier bits of a key event's state; the others are pointer buttons and the keyboard group.
constexpr std::uint16_t kModifierBits = 0xFF;

xcb_connection_t* qtConnection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

std::uint16_t xModifiers(unsigned modifiers)
{
    std::uint16_t m = 0;
    if (modifiers & MOD_ALT) m |= XCB_MOD_MASK_1;
    if (modifiers & MOD_CONTROL) m |= XCB_MOD_MASK_CONTROL;
    if (modifiers & MOD_SHIFT) m |= XCB_MOD_MASK_SHIFT;
    if (modifiers & MOD_WIN) m |= XCB_MOD_MASK_4;
    return m;
}

std::string combinationName(unsigned modifiers)
{
    std::string name;
    if (modifiers & MOD_CONTROL) name += "Ctrl+";
    if (modifiers & MOD_SHIFT) name += "Shift+";
    if (modifiers & MOD_ALT) name += "Alt+";
    if (modifiers & MOD_WIN) name += "Super+";
    return name + "Print";
}

struct Registration {
    std::uint16_t modifiers = 0;            // X modifier mask, lock bits excluded
    std::vector<xcb_keycode_t> keycodes;
};

}  // namespace

struct X11Platform::HotkeyState : QAbstractNativeEventFilter {
    struct AtomEntry {
        std::uint16_t value;
        int references;
    };
    std::map<std::string, AtomEntry> atoms;
    std::uint16_t nextAtom = kFirstAtom;

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    std::map<int, Registration> registrations;
    std::function<void(int)> receiver;
    std::uint16_t numLock = 0;  // NumLock's modifier bit, read once
    QObject context;            // queued deliveries die with this state
    bool filterInstalled = false;

    HotkeyState()
    {
        connection = qtConnection();
        if (!connection) return;
        int screenNumber = 0;
        if (const char* display = std::getenv("DISPLAY")) {
            char* host = nullptr;
            int displayNumber = 0;
            if (xcb_parse_display(display, &host, &displayNumber, &screenNumber)) std::free(host);
        }
        if (const xcb_screen_t* screen = xcb::screenOf(connection, screenNumber)) root = screen->root;
        numLock = numLockMask();
    }

    ~HotkeyState() override
    {
        if (filterInstalled && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        for (auto& [id, r] : registrations) ungrab(r);
        if (connection) xcb_flush(connection);
    }

    // Every keycode the keyboard map gives to Print.
    std::vector<xcb_keycode_t> printKeycodes() const
    {
        std::vector<xcb_keycode_t> codes;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        if (!symbols) return codes;
        if (auto list = xcb::own(xcb_key_symbols_get_keycode(symbols, XK_Print)))
            for (const xcb_keycode_t* k = list.get(); *k != XCB_NO_SYMBOL; ++k) codes.push_back(*k);
        xcb_key_symbols_free(symbols);
        return codes;
    }

    // The modifier bit the server gives to NumLock (usually Mod2), 0 when none.
    std::uint16_t numLockMask() const
    {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        if (!symbols) return 0;
        auto numLock = xcb::own(xcb_key_symbols_get_keycode(symbols, XK_Num_Lock));
        xcb_key_symbols_free(symbols);
        auto mapping = xcb::own(xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
        if (!numLock || !mapping) return 0;
        const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int perModifier = mapping->keycodes_per_modifier;
        for (int mod = 0; mod < 8; ++mod)
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t k = keys[mod * perModifier + i];
                for (const xcb_keycode_t* n = numLock.get(); k && *n != XCB_NO_SYMBOL; ++n)
                    if (*n == k) return static_cast<std::uint16_t>(1u << mod);
            }
        return 0;
    }

    std::vector<std::uint16_t> lockVariants(std::uint16_t modifiers) const
    {
        std::vector<std::uint16_t> v{modifiers, static_cast<std::uint16_t>(modifiers | XCB_MOD_MASK_LOCK)};
        if (numLock) {
            v.push_back(modifiers | numLock);
            v.push_back(modifiers | numLock | XCB_MOD_MASK_LOCK);
        }
        return v;
    }

    // All grabs of one combination, or none: a refusal undoes the grabs already made.
    bool grab(const Registration& r)
    {
        std::vector<xcb_void_cookie_t> cookies;
        for (xcb_keycode_t k : r.keycodes)
            for (std::uint16_t m : lockVariants(r.modifiers))
                // Without owner events the press is reported on the root even when one of
                // our own windows has the focus, so the filter always recognises it.
                cookies.push_back(xcb_grab_key_checked(connection, 0, root, m, k, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        bool ok = true;
        for (xcb_void_cookie_t c : cookies)
            if (xcb::own(xcb_request_check(connection, c))) ok = false;
        if (!ok) ungrab(r);
        return ok;
    }

    void ungrab(const Registration& r)
    {
        if (!connection) return;
        for (xcb_keycode_t k : r.keycodes)
            for (std::uint16_t m : lockVariants(r.modifiers)) xcb_ungrab_key(connection, k, root, m);
        xcb_flush(connection);
    }

    void installFilter()
    {
        if (filterInstalled || !QCoreApplication::instance()) return;
        QCoreApplication::instance()->installNativeEventFilter(this);
        filterInstalled = true;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_KEY_PRESS) return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        if (key->root != root || key->event != root) return false;
        const std::uint16_t state = key->state & kModifierBits & ~(XCB_MOD_MASK_LOCK | numLock);
        for (const auto& [id, r] : registrations) {
            if (r.modifiers != state) continue;
            for (xcb_keycode_t k : r.keycodes)
                if (k == key->detail) deliver(id);
        }
        // Qt still sees the key press: it has no window for the root and drops it, but
        // takes the press's time as its own, and a clipboard owner set with an older
        // time than another program's would be refused by the server.
        return false;
    }

    // The handler runs from the event loop, not from inside Qt's dispatch of the key event.
    void deliver(int id)
    {
        QMetaObject::invokeMethod(&context, [this, id] {
            if (receiver) receiver(id);
        }, Qt::QueuedConnection);
    }
};

void X11Platform::StateDeleter::operator()(HotkeyState* s) const { delete s; }

X11Platform::HotkeyState& X11Platform::hotkeys()
{
    if (!hotkeys_) hotkeys_.reset(new HotkeyState);
    return *hotkeys_;
}

std::uint16_t X11Platform::globalAddAtom(const std::string& name)
{
    HotkeyState& s = hotkeys();
    auto it = s.atoms.find(name);
    if (it != s.atoms.end()) {
        ++it->second.references;
        return it->second.value;
    }
    if (s.nextAtom == 0) return 0;  // table full, as the system answers
    const std::uint16_t value = s.nextAtom++;
    s.atoms[name] = {value, 1};
    return value;
}

void X11Platform::globalDeleteAtom(std::uint16_t atom)
{
    HotkeyState& s = hotkeys();
    for (auto it = s.atoms.begin(); it != s.atoms.end(); ++it)
        if (it->second.value == atom) {
            if (--it->second.references <= 0) s.atoms.erase(it);
            return;
        }
}

bool X11Platform::registerHotKey(int id, unsigned modifiers, unsigned virtualKey)
{
    HotkeyState& s = hotkeys();
    if (virtualKey != VK_SNAPSHOT || s.registrations.count(id)) return false;
    Registration r;
    r.modifiers = xModifiers(modifiers);
    // The window says nothing of a refusal; the terminal at least learns why the key is dead.
    const std::string combination = combinationName(modifiers);
    if (!s.connection || s.root == XCB_NONE) {
        std::fprintf(stderr, "pixalune: no X11 connection; the hotkey %s will not work\n", combination.c_str());
        return false;
    }
    r.keycodes = s.printKeycodes();
    if (r.keycodes.empty()) {
        std::fprintf(stderr, "pixalune: the keyboard map has no Print key; the hotkey %s will not work\n",
                     combination.c_str());
        return false;
    }
    if (!s.grab(r)) {
        std::fprintf(stderr, "pixalune: %s is held by another program; the hotkey will not work\n", combination.c_str());
        return false;
    }
    s.registrations[id] = std::move(r);
    s.installFilter();
    return true;
}

bool X11Platform::unregisterHotKey(int id)
{
    HotkeyState& s = hotkeys();
    auto it = s.registrations.find(id);
    if (it == s.registrations.end()) return false;
    s.ungrab(it->second);
    s.registrations.erase(it);
    return true;
}

void X11Platform::setHotKeyReceiver(std::function<void(int id)> receiver) { hotkeys().receiver = std::move(receiver); }

}  // namespace pixalune
