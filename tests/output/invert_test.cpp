/*
 * Tests invertBitmap, which complements every stored pixel bit in each pixel format while leaving
 * row padding and the colour table alone and raising the bitmap's generation. Results are checked
 * byte by byte, through pixel reads, and through a BMP written afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "output/bmp_writer.h"
#include "output/file_writer_test_support.h"
#include "output/invert.h"

using namespace pixalune;
using namespace pixalune::testing_support;

TEST(invertBitmap, TwiceGivesBackTheImageExactly_InEveryFormat)
{
    for (PixelFormat f : kAllFormats) {
        SCOPED_TRACE(bitsPerPixel(f));
        const Bitmap original = oddPicture(f);
        Bitmap b = original;
        invertBitmap(b);
        EXPECT_FALSE(b == original);
        invertBitmap(b);
        EXPECT_TRUE(b == original);
        EXPECT_EQ(std::memcmp(b.data(), original.data(), b.byteSize()), 0);  // padding untouched
    }
}

TEST(invertBitmap, EveryStoredBitIsComplemented)
{
    for (PixelFormat f : kAllFormats) {
        SCOPED_TRACE(bitsPerPixel(f));
        const Bitmap original = oddPicture(f);
        Bitmap b = original;
        invertBitmap(b);
        // Bytes a row's pixels occupy, rounded up: width 3 at 1 bit per pixel gives (3 + 7) / 8 =
        // 1 byte; bytes from there to the stride are padding.
        const std::size_t used = (static_cast<std::size_t>(b.width()) * b.bitsPerPixel() + 7) / 8;
        for (int y = 0; y < b.height(); ++y) {
            for (std::size_t i = 0; i < used; ++i)
                ASSERT_EQ(b.row(y)[i], static_cast<std::uint8_t>(~original.row(y)[i])) << "row " << y << " byte " << i;
            for (std::size_t i = used; i < b.stride(); ++i) ASSERT_EQ(b.row(y)[i], 0) << "padding changed";
        }
        EXPECT_EQ(b.colorTable(), original.colorTable());
    }
}

TEST(invertBitmap, WhiteBecomesBlackAndRedBecomesCyan)
{
    for (PixelFormat f : {PixelFormat::Bgrx32, PixelFormat::Bgr24}) {
        Bitmap b(3, 1, f);
        b.setPixel(0, 0, Rgb{255, 255, 255});
        b.setPixel(1, 0, Rgb{255, 0, 0});
        b.setPixel(2, 0, Rgb{10, 128, 200});
        invertBitmap(b);
        EXPECT_EQ(b.pixel(0, 0), (Rgb{0, 0, 0}));
        EXPECT_EQ(b.pixel(1, 0), (Rgb{0, 255, 255}));
        // Each channel becomes 255 minus itself: 10, 128, 200 give 245, 127, 55.
        EXPECT_EQ(b.pixel(2, 0), (Rgb{245, 127, 55}));
    }
}

TEST(invertBitmap, MarksTheImageChanged_SoCachedFormsAreDropped)
{
    Bitmap b = letterF();
    const auto before = b.generation();
    invertBitmap(b);
    EXPECT_GT(b.generation(), before);
}

TEST(invertBitmap, InvertedImageSavedAsBmpShowsInvertedColours)
{
    Bitmap b = letterF(PixelFormat::Bgr24);
    invertBitmap(b);
    MemorySink sink;
    writeBmp(b, sink);
    // The bottom row comes first: blue at x = 0 turned yellow, red at x = 1 turned cyan.
    const std::vector<std::uint8_t> firstTwoPixels(sink.bytes().begin() + 54, sink.bytes().begin() + 60);
    // BMP pixel data starts at byte 54 and stores blue, green, red, so yellow reads 0, 255, 255
    // and cyan 255, 255, 0.
    EXPECT_EQ(firstTwoPixels, (std::vector<std::uint8_t>{0, 255, 255, 255, 255, 0}));
}

TEST(invertBitmap, Inverted555ImageIsWrittenWithBit15Clear)
{
    Bitmap b(2, 1, PixelFormat::Rgb555);
    b.setPixel(0, 0, Rgb{255, 0, 0});
    invertBitmap(b);
    EXPECT_EQ(b.row(0)[1] & 0x80, 0x80);  // the stored bit is complemented too
    MemorySink sink;
    writeBmp(b, sink);
    // Bytes 54 and 55 hold the first 16-bit pixel, low byte first; the written value has bit 15
    // clear although invertBitmap set it in the stored pixel.
    const std::uint16_t v = static_cast<std::uint16_t>(sink.bytes()[54] | (sink.bytes()[55] << 8));
    EXPECT_EQ(v, 0x03FF);  // red 0, green 31, blue 31
}
