// The primary screen: its size and pixel format, its pixels, the window in front
// and the pointer.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "image/bitmap.h"

namespace pixalune {

// The pointer's picture where it is shown.
struct CursorImage {
    Point position;                      // screen coordinates
    Point hotspot;
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;     // premultiplied ARGB, row by row
};

// The program's screen coordinates have their origin at the primary screen's
// top-left corner, wherever the window system puts it among the monitors.
class Screen {
public:
    virtual ~Screen() = default;

    // The primary screen's top-left corner in the window system's own coordinates,
    // where windows are placed.
    virtual Point origin() = 0;

    virtual int width() = 0;
    virtual int height() = 0;
    virtual int bitsPerPixel() = 0;
    virtual PixelFormat format() = 0;
    // The pixels of `area` (screen coordinates) in the screen's format; whatever
    // lies outside the screen is black.
    virtual Bitmap grab(const Rect& area) = 0;
    // True where the system draws the pointer into grabs itself (a Wayland compositor:
    // no client may read the pointer's picture there); grabWithPointer then gives
    // the area with the pointer drawn in, and cursorImage() has nothing to add.
    virtual bool compositesPointer() { return false; }
    virtual Bitmap grabWithPointer(const Rect& area) { return grab(area); }
    // The frame of the window in front, in screen coordinates; none when no window is in front.
    virtual std::optional<Rect> foregroundWindowFrame() = 0;
    // Where no program may learn the window in front's frame (GNOME, KDE on
    // Wayland), the system's own picture of that window, frame included; none where
    // the window is cut from the screen by its frame.
    virtual std::optional<Bitmap> captureForegroundWindow(bool /*withPointer*/) { return std::nullopt; }
    // True where each grab is a new picture the desktop takes for the program (its
    // screenshot portal): slow, maybe behind a question, and showing whatever the
    // program has on screen. A selection is then cut from the screen frozen before
    // the overlay shows, never from a grab taken with the overlay on screen.
    virtual bool grabsThroughDesktop() { return false; }
    // None when the pointer is hidden or cannot be read.
    virtual std::optional<CursorImage> cursorImage() = 0;
    virtual Point cursorPosition() = 0;
    // Lets go of the memory kept ready for the next grab (the buffer the screen is
    // read into); pictures taken before keep their pixels. The next grab makes it again.
    virtual void releaseSpareBuffers() {}
};

}  // namespace pixalune
