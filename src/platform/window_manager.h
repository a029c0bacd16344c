// What the window system does with the program's own windows: keeping them out
// of the taskbar, the frame it draws around them, their stacking and the keyboard.
#pragma once

#include <cstdint>
#include <optional>

namespace pixalune {

// The decorations a window manager puts around a window, in pixels on each side.
struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// Windows are named by their native identifier (QWidget::winId()).
class WindowManager {
public:
    virtual ~WindowManager() = default;

    // Keeps one of the program's windows out of the taskbar and the task switcher.
    // Called before each showing: hiding a window drops what was said about it.
    virtual void keepOffTaskbar(std::uintptr_t nativeWindow) = 0;
    // The decorations the window manager will draw around one of the program's
    // windows that is not shown yet; none when it announces none.
    virtual std::optional<FrameExtents> frameExtents(std::uintptr_t nativeWindow) = 0;
    // Puts one of the program's unmanaged windows directly below another of its
    // windows (and that window's frame), above whatever lay under it.
    virtual void stackBelow(std::uintptr_t nativeWindow, std::uintptr_t above) = 0;
    // Gives the keyboard to one of the program's unmanaged windows (the window
    // manager would not give it the keyboard itself).
    virtual void focusUnmanagedWindow(std::uintptr_t nativeWindow) = 0;

    // The program may put its own windows where it likes. Where it may not (a
    // Wayland client), a window that is to cover the screen asks for full screen.
    virtual bool placesWindows() { return true; }
    // A pointer release may reach the program before the motion that came with it
    // (Qt hands on a Wayland pointer frame's events one by one): a window that acts
    // on where a release happened waits for the rest of its frame.
    virtual bool releaseMayPrecedeItsMotion() { return false; }
};

}  // namespace pixalune
