// A user's keyboard and pointer on KWin, through its fake-input interface (KWin has
// no virtual keyboard protocol). KWin offers that interface only to a program whose
// desktop entry lists it in X-KDE-Wayland-Interfaces: the test session writes one.
// Reads lines from standard input and prints "done" once KWin has handled each:
//   move X Y        the pointer to (X, Y) of the workspace
//   press | release the left button
//   key CODE...     evdev key codes pressed in order, then released in reverse
//                   (56 99 is Alt+Print)
// Prints "ready" once KWin has granted the interface; exits 1 when it has not.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <wayland-client.h>

#include "fake-input-client-protocol.h"

#define LEFT_BUTTON 0x110

static struct org_kde_kwin_fake_input* fake_input;

static void onGlobal(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void onGlobalRemoved(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {onGlobal, onGlobalRemoved};

static int handle(const char* line)
{
    char word[16];
    int x, y, used;
    if (sscanf(line, "move %d %d", &x, &y) == 2) {
        org_kde_kwin_fake_input_pointer_motion_absolute(fake_input, wl_fixed_from_int(x), wl_fixed_from_int(y));
    } else if (strcmp(line, "press") == 0 || strcmp(line, "release") == 0) {
        org_kde_kwin_fake_input_button(fake_input, LEFT_BUTTON, line[0] == 'p' ? 1 : 0);
    } else if (sscanf(line, "%15s%n", word, &used) == 1 && strcmp(word, "key") == 0) {
        int codes[8], count = 0, n;
        const char* rest = line + used;
        while (count < 8 && sscanf(rest, "%d%n", &codes[count], &n) == 1) {
            rest += n;
            ++count;
        }
        if (count == 0) return 0;
        for (int i = 0; i < count; ++i) org_kde_kwin_fake_input_keyboard_key(fake_input, (uint32_t)codes[i], 1);
        for (int i = count - 1; i >= 0; --i) org_kde_kwin_fake_input_keyboard_key(fake_input, (uint32_t)codes[i], 0);
    } else {
        return 0;
    }
    return 1;
}

int main(void)
{
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "kwin_input: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake_input) {
        fprintf(stderr, "kwin_input: KWin does not offer org_kde_kwin_fake_input (version 4) to this program\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "Pixalune tests", "drives the desktop in a test");
    if (wl_display_roundtrip(display) < 0) return 1;
    printf("ready\n");
    fflush(stdout);
    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\n")] = '\0';
        if (!handle(line)) {
            fprintf(stderr, "kwin_input: not understood: %s\n", line);
            return 1;
        }
        if (wl_display_roundtrip(display) < 0) return 1;
        printf("done\n");
        fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
