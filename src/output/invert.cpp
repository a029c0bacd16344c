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

// The same with the bits outside `keep` taken as 0 (they come out set); a loop of its
// own, the plain one being the faster.
void invertBytesMasked(std::uint8_t* p, std::size_t n, std::uint64_t keep)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        w = ~(w & keep);
        std::memcpy(p + i, &w, 8);
    }
    for (; i < n; ++i) p[i] = static_cast<std::uint8_t>(~(p[i] & static_cast<std::uint8_t>(keep >> (8 * (i % 8)))));
}

}  // namespace

void invertBitmap(Bitmap& bitmap)
{
    if (bitmap.empty()) return;
    const std::size_t used = (static_cast<std::size_t>(bitmap.width()) * bitmap.bitsPerPixel() + 7) / 8;
    // Bits without colour left as the screen gave them count as 0: they come out set,
    // as from a bitmap that held them clear.
    const std::uint64_t keep = bitmap.foreignBitsWithoutColour() ? colourBitsMask(bitmap.format()) : ~std::uint64_t{0};
    auto invert = [keep](std::uint8_t* p, std::size_t n) {
        if (keep == ~std::uint64_t{0}) invertBytes(p, n);
        else invertBytesMasked(p, n, keep);
    };
    if (used == bitmap.stride()) {
        invert(bitmap.mutableData(), bitmap.byteSize());
    } else {
        for (int y = 0; y < bitmap.height(); ++y) invert(bitmap.mutableRow(y), used);
    }
    bitmap.setForeignBitsWithoutColour(false);
    bitmap.changed();
}

}  // namespace pixalune
