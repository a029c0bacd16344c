// The primary monitor on Windows: read with BitBlt (CAPTUREBLT, so layered windows
// are in the picture) into a 32-bit DIB section, the pointer from GetCursorInfo, the
// window in front with its visible frame.
#pragma once

#include "platform/screen.h"

namespace pixalune {

class Win32Screen : public Screen {
public:
    // Windows puts the primary monitor's top-left corner at (0, 0).
    Point origin() override { return {0, 0}; }
    int width() override;
    int height() override;
    // Every grab is a 32-bit DIB section, whatever the display's own depth: Windows
    // converts, and since Windows 8 the desktop is 32 bits anyway.
    int bitsPerPixel() override { return 32; }
    PixelFormat format() override { return PixelFormat::Bgrx32; }
    Bitmap grab(const Rect& area) override;
    std::optional<Rect> foregroundWindowFrame() override;
    std::optional<CursorImage> cursorImage() override;
    Point cursorPosition() override;
};

}  // namespace pixalune
