// Turns what is on the screen into a bitmap and hands it over through the clipboard.
#pragma once

#include "image/bitmap.h"

namespace pixalune {

// Whole primary screen; the cursor is drawn when withCursorTicked and CursorAllowed = 1.
void GrabWholeScreen(bool withCursorTicked);
// The foreground window's frame into `bitmap` (owned by the caller); sets WindowOrigin.
void GrabForegroundWindow(Bitmap& bitmap, bool withCursorTicked);
// The rectangle from SelStart to SelEnd, without the larger corner's row and column.
void GrabSelection();
// Blends the pointer in at its place relative to WindowOrigin.
void DrawCursor(Bitmap& bitmap);

}  // namespace pixalune
