// Reduction of a picture of any pixel format to the indices of the web palette.
#pragma once

#include "image/bitmap.h"
#include "output/gif/indexed_picture.h"

namespace pixalune {

// Converts `source` itself to 24 bits per pixel (it stays so), then maps every pixel
// to the nearest-level colour of the 216-colour web palette. No error is carried
// from pixel to pixel, so every index depends on its own pixel only.
IndexedPicture reduceToPalette(Bitmap& source);

}  // namespace pixalune
