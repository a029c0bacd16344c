// Turns what is on the screen into a bitmap in the screen's format, and hands a
// capture over to the clipboard.
#pragma once

#include "image/bitmap.h"
#include "platform/clipboard.h"
#include "platform/screen.h"

namespace pixalune {

// A capture of the window in front, and where its frame's corner was on the screen.
struct WindowCapture {
    Bitmap bitmap;
    Point origin;
};

// The whole primary screen, with the pointer drawn in when withCursor.
Bitmap GrabWholeScreen(Screen& screen, bool withCursor);
// The frame of the window in front (the whole screen when none is), with the
// pointer drawn in at its place in the window when withCursor.
WindowCapture GrabForegroundWindow(Screen& screen, bool withCursor);
// The rectangle between two corners of a drag, without the larger corner's row and column.
Bitmap GrabSelection(Screen& screen, Point start, Point end);
// The same rectangle cut from a picture of the whole screen taken earlier; what lies
// outside the picture is black.
Bitmap CutSelection(const Bitmap& screenPicture, Point start, Point end);
// Blends the pointer in, at its place relative to a bitmap whose corner is at `origin` on the screen.
void DrawCursor(Screen& screen, Bitmap& bitmap, Point origin);

// Every capture ends here. A picture without pixels (a selection of zero width or
// height) cannot be offered, so the clipboard is only emptied: it never keeps an
// older capture that could pass for this one.
void HandOverToClipboard(Clipboard& clipboard, Bitmap&& capture);

}  // namespace pixalune
