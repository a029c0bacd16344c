// Windows bitmap files: the image written uncompressed at its own colour depth.
#pragma once

#include <string>

#include "image/bitmap.h"
#include "output/byte_sink.h"

namespace pixalune {

// File header, info header, colour table (8 bits or fewer) and the rows bottom-up.
// 16-bit pixels are written in the 5-5-5 layout whatever the image's own one.
void writeBmp(const Bitmap& bitmap, ByteSink& sink);

// writeBmp into a file, replacing an existing one only once the write succeeded.
void saveBmpToFile(const Bitmap& bitmap, const std::string& path);

}  // namespace pixalune
