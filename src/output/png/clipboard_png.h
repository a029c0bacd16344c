// The PNG another program receives when it pastes a capture. A saved file's bytes
// are fixed by the PNG object; these are ours to choose, and whoever pastes waits
// for them, so they are made for speed: the Sub filter on every row and libdeflate
// at a low level, several times quicker than zlib for a file a little larger. The
// picture it decodes to is the same.
#pragma once

#include "image/bitmap.h"
#include "image/pixel_blocks.h"
#include "output/byte_sink.h"

namespace pixalune {

// The deflate level of the pasted PNG, chosen by time and size on screen pictures.
constexpr int kClipboardPngLevel = 2;

// Writes the bitmap as a PNG for the clipboard. True-colour pictures (24 and 32
// bits) go through the quick path; the others, which no screen of today gives,
// are written by the PNG object as a saved file would be.
void writeClipboardPng(const Bitmap& bitmap, ByteSink& sink, int level = kClipboardPngLevel);

// The filtered rows and the compressed stream of the last paste, kept for the next
// one: a screen's worth of fresh memory costs more to touch than the compression.
KeptBytes& keptClipboardPngRows();
KeptBytes& keptClipboardPngStream();

}  // namespace pixalune
