// The X server's pixel layouts as they are copied into the held image's formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "output/bmp_writer.h"
#include "output/invert.h"
#include "platform/x11/x11_pixels.h"

namespace pixalune {
namespace {

ServerPixelLayout layout(int depth, int bpp, std::uint32_t r, std::uint32_t g, std::uint32_t b, bool msb = false)
{
    ServerPixelLayout l;
    l.depth = depth;
    l.bitsPerPixel = bpp;
    l.redMask = r;
    l.greenMask = g;
    l.blueMask = b;
    l.msbFirst = msb;
    return l;
}

TEST(ServerPixels, BitmapFormat_FollowsDepthAndMasks)
{
    struct Case { ServerPixelLayout l; PixelFormat want; };
    const Case cases[] = {
        {layout(24, 32, 0xFF0000, 0xFF00, 0xFF), PixelFormat::Bgrx32},
        {layout(32, 32, 0xFF0000, 0xFF00, 0xFF), PixelFormat::Bgrx32},
        {layout(16, 16, 0xF800, 0x07E0, 0x1F), PixelFormat::Rgb565},
        {layout(15, 16, 0x7C00, 0x03E0, 0x1F), PixelFormat::Rgb555},
        {layout(24, 24, 0xFF0000, 0xFF00, 0xFF), PixelFormat::Bgr24},
        {layout(30, 32, 0x3FF00000, 0xFFC00, 0x3FF), PixelFormat::Bgrx32},
        {layout(8, 8, 0xE0, 0x1C, 0x03), PixelFormat::Bgrx32},
    };
    for (const Case& c : cases) EXPECT_EQ(bitmapFormatFor(c.l), c.want) << "depth " << c.l.depth;
}

TEST(ServerPixels, BytesPerLine_IsPaddedToTheScanlinePad)
{
    EXPECT_EQ(serverBytesPerLine(layout(16, 16, 0xF800, 0x07E0, 0x1F), 3), 8u);
    EXPECT_EQ(serverBytesPerLine(layout(24, 24, 0xFF0000, 0xFF00, 0xFF), 5), 16u);
    EXPECT_EQ(serverBytesPerLine(layout(24, 32, 0xFF0000, 0xFF00, 0xFF), 7), 28u);
}

TEST(ServerPixels, CopyRow_GivesTheHeldImageBytes)
{
    struct Case {
        const char* name;
        ServerPixelLayout l;
        std::vector<std::uint8_t> server;
        std::vector<std::uint8_t> want;
    };
    const Case cases[] = {
        {"32 bits, byte without colour cleared", layout(24, 32, 0xFF0000, 0xFF00, 0xFF),
         {0x10, 0x20, 0x30, 0xAB, 0x01, 0x02, 0x03, 0xFF}, {0x10, 0x20, 0x30, 0, 0x01, 0x02, 0x03, 0}},
        {"32 bits, most significant byte first", layout(24, 32, 0xFF0000, 0xFF00, 0xFF, true),
         {0xAB, 0x30, 0x20, 0x10}, {0x10, 0x20, 0x30, 0}},
        {"5-6-5", layout(16, 16, 0xF800, 0x07E0, 0x1F), {0x34, 0x12, 0xFF, 0xFF}, {0x34, 0x12, 0xFF, 0xFF}},
        {"5-6-5, most significant byte first", layout(16, 16, 0xF800, 0x07E0, 0x1F, true), {0x12, 0x34}, {0x34, 0x12}},
        {"5-5-5, top bit cleared", layout(15, 16, 0x7C00, 0x03E0, 0x1F), {0xFF, 0xFF}, {0xFF, 0x7F}},
        {"24 bits", layout(24, 24, 0xFF0000, 0xFF00, 0xFF), {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"red and blue swapped", layout(24, 32, 0x0000FF, 0xFF00, 0xFF0000), {0x10, 0x20, 0x30, 0}, {0x30, 0x20, 0x10, 0}},
        {"10 bits a channel", layout(30, 32, 0x3FF00000, 0xFFC00, 0x3FF),
         // red full, green half, blue zero: 0x3FF << 20 | 0x200 << 10
         {0x00, 0x00, 0xF8, 0x3F}, {0x00, 0x80, 0xFF, 0}},
        {"3-3-2", layout(8, 8, 0xE0, 0x1C, 0x03), {0xFF, 0xE0, 0x02}, {0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0, 0xAA, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> out(c.want.size(), 0xEE);
        const int bpp = bitsPerPixel(bitmapFormatFor(c.l));
        copyServerRow(c.l, c.server.data(), out.data(), static_cast<int>(c.want.size() * 8 / bpp));
        EXPECT_EQ(out, c.want);
    }
}

// Rows the server wrote into a shared segment become the held image where they are:
// only the layouts whose bytes are the bitmap's own qualify, and the bits without
// colour are cleared in place, whatever their place in a long row.
TEST(ServerPixels, RowsUsedInPlace_OnlyForTheBitmapsOwnLayouts)
{
    struct Case { ServerPixelLayout l; bool inPlace; };
    const Case cases[] = {
        {layout(24, 32, 0xFF0000, 0xFF00, 0xFF), true},
        {layout(24, 32, 0xFF0000, 0xFF00, 0xFF, true), false},
        {layout(16, 16, 0xF800, 0x07E0, 0x1F), true},
        {layout(16, 16, 0xF800, 0x07E0, 0x1F, true), false},
        {layout(15, 16, 0x7C00, 0x03E0, 0x1F), true},
        {layout(24, 24, 0xFF0000, 0xFF00, 0xFF), true},
        {layout(24, 32, 0x0000FF, 0xFF00, 0xFF0000), false},
        {layout(30, 32, 0x3FF00000, 0xFFC00, 0x3FF), false},
        {layout(8, 8, 0xE0, 0x1C, 0x03), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serverRowsAreBitmapRows(c.l), c.inPlace) << "depth " << c.l.depth << " msb " << c.l.msbFirst;
}

// Server rows used where they are, their bits without colour as the server left
// them, read as the copied rows in every way those bits could show.
TEST(ServerPixels, RowsUsedInPlace_ReadAsTheCopiedRows)
{
    const ServerPixelLayout layouts[] = {layout(24, 32, 0xFF0000, 0xFF00, 0xFF), layout(15, 16, 0x7C00, 0x03E0, 0x1F),
                                         layout(16, 16, 0xF800, 0x07E0, 0x1F), layout(24, 24, 0xFF0000, 0xFF00, 0xFF)};
    for (const ServerPixelLayout& l : layouts) {
        const PixelFormat format = bitmapFormatFor(l);
        for (int width : {1, 2, 7}) {
            SCOPED_TRACE(testing::Message() << "bpp " << l.bitsPerPixel << " width " << width);
            const int height = 3;
            const std::size_t line = serverBytesPerLine(l, width);
            ASSERT_EQ(line, Bitmap::strideFor(width, format));
            auto rows = std::make_shared<std::vector<std::uint8_t>>(line * height);
            for (std::size_t i = 0; i < rows->size(); ++i) (*rows)[i] = static_cast<std::uint8_t>(i * 37 + 11);
            if (l.bitsPerPixel == 24)  // the row padding is zero, as the server leaves it
                for (int y = 0; y < height; ++y)
                    std::fill(rows->begin() + static_cast<std::ptrdiff_t>(y * line + 3 * width),
                              rows->begin() + static_cast<std::ptrdiff_t>((y + 1) * line), 0);
            Bitmap copied(width, height, format);
            for (int y = 0; y < height; ++y)
                copyServerRow(l, rows->data() + y * line, copied.mutableRow(y), width);
            copied.changed();
            Bitmap inPlace = Bitmap::wrapping(width, height, format, std::shared_ptr<std::uint8_t>(rows, rows->data()), true);
            EXPECT_EQ(inPlace.data(), rows->data());
            EXPECT_TRUE(inPlace == copied);
            auto bmp = [](const Bitmap& b) {
                MemorySink sink;
                writeBmp(b, sink);
                return sink.bytes();
            };
            EXPECT_EQ(bmp(inPlace), bmp(copied));
            invertBitmap(inPlace);
            invertBitmap(copied);
            EXPECT_EQ(bmp(inPlace), bmp(copied));
            const std::size_t used = static_cast<std::size_t>(width) * static_cast<std::size_t>(l.bitsPerPixel / 8);
            for (int y = 0; y < height; ++y) EXPECT_EQ(std::memcmp(inPlace.row(y), copied.row(y), used), 0) << y;
        }
    }
}

}  // namespace
}  // namespace pixalune
