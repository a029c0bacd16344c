// PNG files read back by libpng, an independent decoder, for the writers' tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <png.h>

#include "image/bitmap.h"

namespace pixalune::testing_support {

// libpng, an independent decoder, reads back 8-bit red, green, blue.
struct DecodedPng {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    // Pixels are packed row after row with no padding, three bytes each; e.g. at(2, 1) in a 4-wide
    // image reads bytes 18 to 20.
    Rgb at(int x, int y) const
    {
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
        return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

inline DecodedPng decodeWithLibpng(const std::vector<std::uint8_t>& f)
{
    DecodedPng d;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // A failed header read reports a test failure and returns with ok still false, so callers must
    // check ok before using the pixels.
    if (!png_image_begin_read_from_memory(&image, f.data(), f.size())) {
        ADD_FAILURE() << image.message;
        return d;
    }
    // Set after the header is read so libpng converts any colour type and depth to 8-bit RGB;
    // PNG_IMAGE_SIZE then sizes the buffer for that format.
    image.format = PNG_FORMAT_RGB;
    d.width = static_cast<int>(image.width);
    d.height = static_cast<int>(image.height);
    d.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 makes libpng pack the rows with no gap, which is the layout at() reads.
    if (!png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << image.message;
        png_image_free(&image);
        return d;
    }
    d.ok = true;
    return d;
}

inline void expectSamePixels(const Bitmap& b, const DecodedPng& d)
{
    // ASSERT returns only from this helper, stopping at the first wrong size or pixel.
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, b.width());
    ASSERT_EQ(d.height, b.height());
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) ASSERT_EQ(d.at(x, y), b.pixel(x, y)) << "pixel " << x << "," << y;
}

}  // namespace pixalune::testing_support
