#include "output/invert.h"

#include <cstdint>
#include <cstring>

namespace pixalune {

namespace {

void invertBytes(std::uint8_t* p, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        w = ~w;
        std::memcpy(p + i, &w, 8);
    }
    for (; i < n; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
}

}  // namespace

void InvertBitmap(Bitmap& bitmap)
{
    if (bitmap.empty()) return;
    const std::size_t used = (static_cast<std::size_t>(bitmap.width()) * bitmap.bitsPerPixel() + 7) / 8;
    if (used == bitmap.stride()) {
        invertBytes(bitmap.mutableData(), bitmap.byteSize());
    } else {
        for (int y = 0; y < bitmap.height(); ++y) invertBytes(bitmap.mutableRow(y), used);
    }
    bitmap.changed();
}

}  // namespace pixalune
