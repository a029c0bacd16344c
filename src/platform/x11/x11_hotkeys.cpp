// Global hotkeys as passive key grabs on the root window, on Qt's own xcb
// connection: the server sends a grabbed key's events to the connection that
// grabbed it, and only that connection's events reach Qt's native event filter.
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/x11/key_repeat.h"
#include "platform/x11/x11_platform.h"
#include "platform/x11/xcb_util.h"

namespace pixalune {

namespace {

// Modifier bits of a key event's state; the others are pointer buttons and the keyboard group.
constexpr std::uint16_t kModifierBits = 0xFF;

xcb_connection_t* qtConnection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The capture keys: Print alone, and with Alt (the first modifier, Mod1).
struct CaptureKey {
    CaptureCommand action;
    std::uint16_t modifiers;  // X modifier mask, lock bits excluded
    const char* name;         // as the refusal names it
};
constexpr CaptureKey kCaptureKeys[] = {
    {CaptureCommand::Screen, 0, "Print"},
    {CaptureCommand::Window, XCB_MOD_MASK_1, "Alt+Print"},
};

struct Registration {
    CaptureCommand action;
    std::uint16_t modifiers = 0;            // X modifier mask, lock bits excluded
    std::vector<xcb_keycode_t> keycodes;
};

}  // namespace

struct X11Platform::HotkeyState : QAbstractNativeEventFilter {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    std::vector<Registration> registrations;
    std::function<void(CaptureCommand)> receiver;
    std::uint16_t numLock = 0;  // NumLock's modifier bit, read once
    QObject context;            // queued deliveries die with this state
    KeyRepeatFilter repeats;    // one capture per press, however long the key is held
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
        ungrabAll();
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

    void ungrabAll()
    {
        for (const Registration& r : registrations) ungrab(r);
        registrations.clear();
    }

    // Grabs one capture key, or says on standard error why it will not work.
    bool registerKey(const CaptureKey& key)
    {
        // The window says nothing of a refusal; the terminal at least learns why the key is dead.
        if (!connection || root == XCB_NONE) {
            std::fprintf(stderr, "pixalune: no X11 connection; the hotkey %s will not work\n", key.name);
            return false;
        }
        Registration r{key.action, key.modifiers, printKeycodes()};
        if (r.keycodes.empty()) {
            std::fprintf(stderr, "pixalune: the keyboard map has no Print key; the hotkey %s will not work\n", key.name);
            return false;
        }
        if (!grab(r)) {
            std::fprintf(stderr, "pixalune: %s is held by another program; the hotkey will not work\n", key.name);
            return false;
        }
        registrations.push_back(std::move(r));
        installFilter();
        return true;
    }

    void installFilter()
    {
        if (filterInstalled || !QCoreApplication::instance()) return;
        QCoreApplication::instance()->installNativeEventFilter(this);
        filterInstalled = true;
    }

    bool isCaptureKey(xcb_keycode_t keycode) const
    {
        for (const Registration& r : registrations)
            if (std::find(r.keycodes.begin(), r.keycodes.end(), keycode) != r.keycodes.end()) return true;
        return false;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const std::uint8_t type = event->response_type & 0x7F;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);  // a release has the same fields
        if (key->root != root || !isCaptureKey(key->detail)) return false;
        // The release may come on whichever window holds the keyboard by then.
        if (type == XCB_KEY_RELEASE) {
            repeats.released(key->detail, key->time);
            return false;
        }
        if (key->event != root || !repeats.pressed(key->detail, key->time)) return false;
        const std::uint16_t state = key->state & kModifierBits & ~(XCB_MOD_MASK_LOCK | numLock);
        for (const Registration& r : registrations) {
            if (r.modifiers != state) continue;
            for (xcb_keycode_t k : r.keycodes)
                if (k == key->detail) deliver(r.action);
        }
        // Qt still sees the key press: it has no window for the root and drops it, but
        // takes the press's time as its own, and a clipboard owner set with an older
        // time than another program's would be refused by the server.
        return false;
    }

    // The handler runs from the event loop, not from inside Qt's dispatch of the key event.
    void deliver(CaptureCommand action)
    {
        QMetaObject::invokeMethod(&context, [this, action] {
            if (receiver) receiver(action);
        }, Qt::QueuedConnection);
    }
};

void X11Platform::StateDeleter::operator()(HotkeyState* s) const { delete s; }

X11Platform::HotkeyState& X11Platform::hotkeyState()
{
    if (!hotkeys_) hotkeys_.reset(new HotkeyState);
    return *hotkeys_;
}

void X11Platform::registerCaptureHotkeys(std::function<void(CaptureCommand)> receiver,
                                         std::function<void(CaptureCommand)> refused)
{
    HotkeyState& s = hotkeyState();
    s.ungrabAll();
    // The receiver is in place before the keys are grabbed, so that no press is lost.
    s.receiver = std::move(receiver);
    for (const CaptureKey& key : kCaptureKeys)
        if (!s.registerKey(key) && refused) refused(key.action);
}

void X11Platform::unregisterCaptureHotkeys()
{
    HotkeyState& s = hotkeyState();
    s.ungrabAll();
    // A press still queued must not reach a receiver that is going away.
    s.receiver = nullptr;
}

}  // namespace pixalune
