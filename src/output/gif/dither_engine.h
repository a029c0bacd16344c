// Maps rows of pixels to palette indices, walking them in a serpentine order.
#pragma once

#include <cstdint>

#include "output/gif/color_lookup.h"

namespace pixalune {

// The nearest-colour engine: no error is carried from pixel to pixel, so every index
// depends on its own pixel only and the walking order never changes the result.
// Templated on the lookup so that a final lookup class is called without indirection.
template <class Lookup = TColorLookup>
class TDitherEngine {
public:
    TDitherEngine(int width, const Lookup& lookup) : width_(width), lookup_(lookup) {}

    int Width() const { return width_; }
    int Direction() const { return direction_; }
    int Column() const { return column_; }

    // One pixel at the current column; the column then moves by the direction.
    std::uint8_t Dither(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
    {
        Rgb chosen;
        const std::uint8_t index = lookup_.Lookup(red, green, blue, chosen);
        column_ += direction_;
        return index;
    }

    // Every pixel of a blue-green-red row, from the current column in the current
    // direction, each index stored at its own column of `indices`.
    void DitherRow(const std::uint8_t* bgr, std::uint8_t* indices)
    {
        if (direction_ > 0) {
            for (int x = column_; x < width_; ++x) indices[x] = pixelIndex(bgr + 3 * x);
            column_ = width_;
        } else {
            for (int x = column_; x >= 0; --x) indices[x] = pixelIndex(bgr + 3 * x);
            column_ = -1;
        }
    }

    void NextLine()
    {
        direction_ = -direction_;
        column_ = direction_ > 0 ? 0 : width_ - 1;
    }

private:
    std::uint8_t pixelIndex(const std::uint8_t* p) const
    {
        Rgb chosen;
        return lookup_.Lookup(p[2], p[1], p[0], chosen);
    }

    int width_;
    const Lookup& lookup_;
    int direction_ = 1;
    int column_ = 0;
};

}  // namespace pixalune
