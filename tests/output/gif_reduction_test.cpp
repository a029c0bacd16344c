// Colour reduction of a picture to the web palette, and the frame made from it.
#include <gtest/gtest.h>

#include "errors/errors.h"
#include "gif_support.h"
#include "output/gif/web_palette.h"
#include "output/gif/indexed_picture.h"
#include "output/gif/gif_image.h"
#include "output/gif/reduce_to_palette.h"

namespace pixalune {
namespace {

using giftest::gradient;
using giftest::letterF;
using giftest::webColour;

struct WebCase {
    Rgb colour;
    int index;
};

TEST(WebPaletteLookup, MapsEachChannelByBiasedTruncation)
{
    const WebCase cases[] = {
        {{0, 0, 0}, 0},          {{255, 255, 255}, 215}, {{255, 0, 0}, 180},  {{0, 255, 0}, 30},
        {{0, 0, 255}, 5},        {{128, 64, 200}, 81},   {{47, 47, 47}, 0},   {{48, 48, 48}, 43},
        {{251, 0, 0}, 4 * 36},   {{252, 0, 0}, 5 * 36},  {{0, 251, 0}, 4 * 6}, {{0, 0, 252}, 5},
        {{30, 30, 30}, 0},       {{98, 99, 149}, 36 * 1 + 6 * 2 + 2}, {{150, 200, 201}, 36 * 3 + 6 * 3 + 4},
    };
    const std::vector<Rgb> palette = webPalette();
    const WebPaletteLookup lookup;
    for (const WebCase& c : cases) {
        Rgb chosen;
        EXPECT_EQ(lookup.lookup(c.colour.r, c.colour.g, c.colour.b, chosen), c.index)
            << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b);
        EXPECT_EQ(chosen, palette[static_cast<std::size_t>(c.index)]);
    }
    EXPECT_EQ(lookup.colorCount(), 216);
}

TEST(WebPaletteLookup, ReportsTheChosenColour_ForAMidColour)
{
    const std::vector<Rgb> palette = webPalette();
    const WebPaletteLookup lookup;
    Rgb chosen;
    lookup.lookup(128, 64, 200, chosen);
    EXPECT_EQ(chosen, (Rgb{102, 51, 153}));
}

TEST(WebPaletteLookup, LevelBoundariesFollowTheTable)
{
    const int firstOfLevel[] = {0, 48, 99, 150, 201, 252};
    for (int level = 0; level < 6; ++level) {
        EXPECT_EQ(WebPaletteLookup::levelOf(firstOfLevel[level]), level);
        if (level > 0) {
            EXPECT_EQ(WebPaletteLookup::levelOf(firstOfLevel[level] - 1), level - 1);
        }
    }
    EXPECT_EQ(WebPaletteLookup::levelOf(255), 5);
}

TEST(webPalette, RedVariesSlowestAndBlueFastest)
{
    const std::vector<Rgb> palette = webPalette();
    ASSERT_EQ(palette.size(), 216u);
    EXPECT_EQ(palette[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(palette[1], (Rgb{0, 0, 0x33}));
    EXPECT_EQ(palette[6], (Rgb{0, 0x33, 0}));
    EXPECT_EQ(palette[36], (Rgb{0x33, 0, 0}));
    EXPECT_EQ(palette[81], (Rgb{102, 51, 153}));
    EXPECT_EQ(palette[215], (Rgb{0xFF, 0xFF, 0xFF}));
}

TEST(DIBWriter, RefusesAnEmptySize)
{
    const std::vector<Rgb> palette = webPalette();
    for (auto [w, h] : {std::pair{0, 3}, std::pair{3, 0}}) {
        try {
            IndexedPictureWriter writer(w, h, palette);
            FAIL() << "no error for " << w << "x" << h;
        } catch (const GIFException& e) {
            EXPECT_STREQ(e.what(), "Invalid image dimensions");
        }
    }
}

TEST(reduceToPalette, GivesA256EntryTableOfWebColoursThen40Blacks)
{
    Bitmap picture(3, 2, PixelFormat::Bgrx32);
    picture.fillRect({0, 0, 3, 2}, {200, 100, 50});
    const IndexedPicture dib = reduceToPalette(picture);
    ASSERT_EQ(dib.colorTable.size(), 256u);
    EXPECT_EQ(dib.importantColors, 216);
    const std::vector<Rgb> palette = webPalette();
    for (int i = 0; i < 216; ++i) EXPECT_EQ(dib.colorTable[static_cast<std::size_t>(i)], palette[static_cast<std::size_t>(i)]);
    for (int i = 216; i < 256; ++i) EXPECT_EQ(dib.colorTable[static_cast<std::size_t>(i)], (Rgb{0, 0, 0})) << i;
}

TEST(reduceToPalette, KeepsRowsInPictureOrder_PixelXYAtByteYTimesWidthPlusX)
{
    Bitmap picture = gradient(47, 33);
    const Bitmap original = picture;
    const IndexedPicture dib = reduceToPalette(picture);
    ASSERT_EQ(dib.pixels.size(), 47u * 33u);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 47; ++x)
            ASSERT_EQ(dib.colorTable[dib.pixels[static_cast<std::size_t>(y) * 47 + x]], webColour(original.pixel(x, y)))
                << x << "," << y;
}

TEST(reduceToPalette, ConvertsTheSourceItselfTo24BitsWithTheSameColours)
{
    Bitmap picture = letterF(PixelFormat::Bgrx32);
    const Bitmap original = picture;
    const std::uint64_t before = picture.generation();
    reduceToPalette(picture);
    EXPECT_EQ(picture.format(), PixelFormat::Bgr24);
    EXPECT_GT(picture.generation(), before);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(picture.pixel(x, y), original.pixel(x, y));
}

TEST(GIFFrame, SingleColourPictureStillGetsTheFull256EntryMap)
{
    Bitmap held(5, 3, PixelFormat::Bgrx32);
    held.fillRect({0, 0, 5, 3}, {10, 200, 90});
    GifImage image;
    image.assign(held);
    ASSERT_EQ(image.frames().count(), 1);
    const GifFrame& frame = image.frames()[0];
    EXPECT_EQ(frame.colorTable().count(), 256);
    EXPECT_FALSE(frame.colorTable().sorted());
    EXPECT_EQ(frame.colorTable()[215], (Rgb{255, 255, 255}));
    EXPECT_EQ(frame.colorTable()[216], (Rgb{0, 0, 0}));
    EXPECT_EQ(frame.colorTable()[255], (Rgb{0, 0, 0}));
    EXPECT_EQ(frame.indices(), std::vector<std::uint8_t>(15, 36 * 0 + 6 * 3 + 1));
    EXPECT_EQ(image.header().width(), 5);
    EXPECT_EQ(image.header().height(), 3);
}

TEST(GIFFrame, EmptyPictureGivesOneEmptyFrame)
{
    Bitmap held;
    GifImage image;
    image.assign(held);
    ASSERT_EQ(image.frames().count(), 1);
    const GifFrame& frame = image.frames()[0];
    EXPECT_TRUE(frame.empty());
    EXPECT_EQ(frame.width(), 0);
    EXPECT_EQ(frame.height(), 0);
    EXPECT_EQ(frame.colorTable().count(), 0);
    EXPECT_TRUE(frame.indices().empty());
}

TEST(GIFFrame, ReassigningReplacesTheFrameAndTheLogicalScreen)
{
    Bitmap big = gradient(20, 10);
    Bitmap small = letterF();
    GifImage image;
    image.assign(big);
    image.assign(small);
    EXPECT_EQ(image.frames().count(), 1);
    EXPECT_EQ(image.header().width(), 6);
    EXPECT_EQ(image.header().height(), 5);
}

// The held image stands for a screen bitmap: whatever its format, even an indexed one,
// it is reduced to the web palette and becomes 24-bit with the same colours.
TEST(GIFAssign, HeldImageOfEveryFormatBecomes24BitWithTheSameColours)
{
    const PixelFormat formats[] = {PixelFormat::Indexed1, PixelFormat::Indexed4, PixelFormat::Indexed8,
                                   PixelFormat::Rgb565,   PixelFormat::Rgb555,   PixelFormat::Bgr24,
                                   PixelFormat::Bgrx32};
    for (PixelFormat format : formats) {
        SCOPED_TRACE(bitsPerPixel(format));
        Bitmap held(7, 5, format);
        if (isIndexed(format)) {
            std::vector<Rgb> table(held.colorTable().size());
            for (std::size_t i = 0; i < table.size(); ++i)
                table[i] = {static_cast<std::uint8_t>(37 * i + 200), static_cast<std::uint8_t>(91 * i + 3),
                            static_cast<std::uint8_t>(255 - 17 * i)};
            held.setColorTable(table);
        }
        const Bitmap colours = gradient(7, 5, PixelFormat::Bgr24);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) held.setPixel(x, y, colours.pixel(x, y));
        const Bitmap original = held;

        GifImage image;
        image.assign(held);
        ASSERT_EQ(held.format(), PixelFormat::Bgr24);
        const GifFrame& frame = image.frames()[0];
        ASSERT_EQ(frame.colorTable().count(), 256);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                ASSERT_EQ(held.pixel(x, y), original.pixel(x, y)) << x << "," << y;
                ASSERT_EQ(frame.colorTable()[frame.indices()[static_cast<std::size_t>(y) * 7 + x]],
                          webColour(original.pixel(x, y)))
                    << x << "," << y;
            }
    }
}

TEST(GIFAssign, Held32BitImageOfAnyWidthKeepsItsColoursAndZeroPadding)
{
    for (int width = 1; width <= 9; ++width) {
        SCOPED_TRACE(width);
        Bitmap held = gradient(width, 4, PixelFormat::Bgrx32);
        const Bitmap original = held;
        GifImage image;
        image.assign(held);
        ASSERT_EQ(held.format(), PixelFormat::Bgr24);
        ASSERT_EQ(held.stride(), Bitmap::strideFor(width, PixelFormat::Bgr24));
        ASSERT_EQ(held.byteSize(), held.stride() * 4);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < width; ++x) ASSERT_EQ(held.pixel(x, y), original.pixel(x, y)) << x << "," << y;
            for (std::size_t i = static_cast<std::size_t>(width) * 3; i < held.stride(); ++i)
                ASSERT_EQ(held.row(y)[i], 0) << "padding of row " << y;
        }
    }
}

TEST(GIFColorMap, GrowsTo16ThenByMultiplesOf32AndOverflowsAt257)
{
    GifLocalColorTable map;
    EXPECT_EQ(map.capacity(), 0);
    map.add({1, 2, 3});
    EXPECT_EQ(map.capacity(), 16);
    for (int i = 1; i < 17; ++i) map.add({0, 0, static_cast<std::uint8_t>(i)});
    EXPECT_EQ(map.capacity(), 32);
    for (int i = 17; i < 33; ++i) map.add({0, 0, static_cast<std::uint8_t>(i)});
    EXPECT_EQ(map.capacity(), 64);
    for (int i = 33; i < 256; ++i) EXPECT_EQ(map.add({0, 0, static_cast<std::uint8_t>(i)}), i);
    EXPECT_EQ(map.capacity(), 256);
    try {
        map.add({9, 9, 9});
        FAIL() << "the 257th colour was accepted";
    } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Color table overflow");
    }
    EXPECT_EQ(map.count(), 256);
}

TEST(GIFColorMap, ImportReplacesEveryEntryAndClearsTheSortedFlag)
{
    GifGlobalColorTable map;
    map.add({1, 1, 1});
    map.setSorted(true);
    const Rgb entries[] = {{10, 20, 30}, {40, 50, 60}};
    map.importPalette(entries, 2);
    EXPECT_EQ(map.count(), 2);
    EXPECT_EQ(map[1], (Rgb{40, 50, 60}));
    EXPECT_FALSE(map.sorted());
    std::vector<Rgb> tooMany(257);
    EXPECT_THROW(map.importPalette(tooMany.data(), 257), GIFException);
}

}  // namespace
}  // namespace pixalune
