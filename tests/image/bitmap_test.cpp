#include <gtest/gtest.h>

#include "image/bitmap.h"

using namespace pixalune;

namespace {

const PixelFormat kTrueColour[] = {PixelFormat::Rgb565, PixelFormat::Rgb555, PixelFormat::Bgr24, PixelFormat::Bgrx32};

}  // namespace

TEST(Bitmap, CopiesSharePixelsUntilOneIsWritten)
{
    Bitmap held(7, 5, PixelFormat::Bgrx32);
    held.setPixel(3, 2, {255, 0, 0});
    const Bitmap copy = held;
    EXPECT_EQ(copy.data(), held.data());

    held.setPixel(3, 2, {0, 0, 255});
    EXPECT_NE(copy.data(), held.data());
    EXPECT_EQ(copy.pixel(3, 2), (Rgb{255, 0, 0}));
    EXPECT_EQ(held.pixel(3, 2), (Rgb{0, 0, 255}));
}

TEST(Bitmap, ResizeOfASharedBitmapLeavesTheOtherCopyWhole)
{
    Bitmap held(4, 4, PixelFormat::Bgr24);
    held.fillRect({0, 0, 4, 4}, {10, 20, 30});
    Bitmap copy = held;
    held.resize(9, 2);
    EXPECT_EQ(copy.width(), 4);
    EXPECT_EQ(copy.pixel(3, 3), (Rgb{10, 20, 30}));
    EXPECT_EQ(held.pixel(8, 1), (Rgb{}));
}

TEST(Bitmap, StrideIsPaddedToFourBytesForEveryDepth)
{
    struct Case { PixelFormat format; int width; std::size_t stride; };
    const Case cases[] = {{PixelFormat::Indexed1, 33, 8}, {PixelFormat::Indexed4, 9, 8}, {PixelFormat::Indexed8, 5, 8},
                          {PixelFormat::Rgb565, 3, 8},    {PixelFormat::Bgr24, 47, 144}, {PixelFormat::Bgrx32, 3, 12}};
    for (const Case& c : cases) EXPECT_EQ(Bitmap(c.width, 2, c.format).stride(), c.stride) << c.width;
}

TEST(Bitmap, TrueColourPixelsReadBackAndConvertToBgr24)
{
    for (PixelFormat format : kTrueColour) {
        Bitmap bm(6, 5, format);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                bm.setPixel(x, y, {static_cast<std::uint8_t>(x * 33 | 7), static_cast<std::uint8_t>(y * 50 | 3), 0xF8});
        const Bitmap wide = bm.toBgr24();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) EXPECT_EQ(wide.pixel(x, y), bm.pixel(x, y)) << static_cast<int>(format);
        // Channels at 8 bits come back exactly; at 5 or 6 bits, as their expansion.
        const Rgb c = bm.pixel(5, 4);
        if (format == PixelFormat::Bgr24 || format == PixelFormat::Bgrx32) {
            EXPECT_EQ(c, (Rgb{static_cast<std::uint8_t>(5 * 33 | 7), static_cast<std::uint8_t>(4 * 50 | 3), 0xF8}));
        } else {
            EXPECT_EQ(c.b, 0xFF);  // 0xF8 keeps its five high bits, which expand to all ones
        }
    }
}

TEST(Bitmap, FillRectIsClippedAndExcludesRightAndBottom)
{
    Bitmap bm(4, 3, PixelFormat::Bgrx32);
    bm.fillRect({-5, 1, 2, 99}, {1, 2, 3});
    EXPECT_EQ(bm.pixel(0, 1), (Rgb{1, 2, 3}));
    EXPECT_EQ(bm.pixel(1, 2), (Rgb{1, 2, 3}));
    EXPECT_EQ(bm.pixel(2, 1), (Rgb{}));
    EXPECT_EQ(bm.pixel(0, 0), (Rgb{}));
}

TEST(Bitmap, ConvertingASharedBitmapTo24BitsLeavesTheOtherCopyAt32)
{
    Bitmap held(5, 3, PixelFormat::Bgrx32);
    held.setPixel(4, 2, {200, 100, 50});
    const Bitmap clipboardCopy = held;
    held.convertTo(PixelFormat::Bgr24);
    EXPECT_EQ(held.format(), PixelFormat::Bgr24);
    EXPECT_EQ(held.pixel(4, 2), (Rgb{200, 100, 50}));
    EXPECT_EQ(clipboardCopy.format(), PixelFormat::Bgrx32);
    EXPECT_EQ(clipboardCopy.pixel(4, 2), (Rgb{200, 100, 50}));
    EXPECT_EQ(clipboardCopy.byteSize(), 5u * 4 * 3);
}
