// Colour inversion of the held image in place.
#pragma once

#include "image/bitmap.h"

namespace pixalune {

// Complements every stored bit of every pixel row (for true colour, each channel c
// becomes 255 - c; for indexed images, each index), then marks the image changed.
// The colour table is left alone; row padding is not part of the picture.
void invertBitmap(Bitmap& bitmap);

}  // namespace pixalune
