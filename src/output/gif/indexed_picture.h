// The device-independent forms the colour reduction reads from and writes to.
#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap.h"
#include "image/pixel_blocks.h"

namespace pixalune {

// An 8-bit device-independent picture: a colour table of 256 entries and one index
// per pixel, rows from the top down, stored back to back without padding (the layout
// of a GIF frame, so that the frame can adopt the rows without copying them).
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> colorTable;  // always 256 entries
    int importantColors = 0;      // how many of them the palette itself filled
    std::vector<std::uint8_t> pixels;

    const std::uint8_t* scanLine(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }
};

// The index rows of the last frame, kept for the next one: a screen's worth of
// indices is written fresh only once (taken by IndexedPictureWriter, given back by the frame).
KeptBytes& keptGifIndices();

// Row access to a bitmap in 24 bits per pixel (blue, green, red). The bitmap itself
// is converted, and stays converted; each row is handed over as soon as it is
// converted, top row first, so that conversion and reading make one pass.
class RgbRowReader {
public:
    explicit RgbRowReader(Bitmap& bitmap) : bitmap_(bitmap) {}
    void readRows(const Bitmap::RowVisitor& eachRow) { bitmap_.convertTo(PixelFormat::Bgr24, eachRow); }

private:
    Bitmap& bitmap_;
};

// Builds the 8-bit picture. The palette fills the first entries of the colour table;
// every remaining entry up to 256 is black.
class IndexedPictureWriter {
public:
    static constexpr int kTableSize = 256;

    // "Invalid image dimensions" for a width or height of 0.
    IndexedPictureWriter(int width, int height, const std::vector<Rgb>& palette);

    // Row memory is reserved by the first request ("Failed to allocate memory for GIF DIB").
    std::uint8_t* scanLine(int y);
    const std::vector<Rgb>& colorTable() const { return image_.colorTable; }

    IndexedPicture finish();

private:
    IndexedPicture image_;
};

}  // namespace pixalune
