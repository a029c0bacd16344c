// Small helpers shared by the xcb parts of the platform layer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace pixalune::xcb {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// An xcb reply or error, freed with free() when it goes out of scope.
template <class T>
using Ptr = std::unique_ptr<T, FreeDeleter>;

template <class T>
Ptr<T> own(T* p) { return Ptr<T>(p); }

// Interns an atom; XCB_ATOM_NONE when the server does not answer.
inline xcb_atom_t internAtom(xcb_connection_t* c, const char* name, bool onlyIfExists = false)
{
    auto cookie = xcb_intern_atom(c, onlyIfExists ? 1 : 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    auto reply = own(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The screen numbered `number` of the connection's setup, or the first one.
inline xcb_screen_t* screenOf(xcb_connection_t* c, int number)
{
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    xcb_screen_t* first = it.rem ? it.data : nullptr;
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it))
        if (i == number) return it.data;
    return first;
}

}  // namespace pixalune::xcb
