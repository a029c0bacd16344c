// Reduction of a picture of any pixel format to at most 256 palette indices.
#pragma once

#include <vector>

#include "image/bitmap.h"
#include "output/gif/dib.h"
#include "output/gif/gif_types.h"

namespace pixalune {

// Converts `source` itself to 24 bits per pixel (it stays so), then maps every pixel
// to the palette of `method`. Supported: rdWebPalette with dtNearest, which is what
// every image uses; other methods fail with a GIFException naming them.
TIndexedDIB ReduceToPalette(Bitmap& source, TReductionMethod method, TDitherMethod dither, int reductionColorBits,
                            const std::vector<Rgb>* customPalette);

}  // namespace pixalune
