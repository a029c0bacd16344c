// The bytes of the GIF file: blocks, packed fields, colour tables, LZW codes, sub-blocks.
#include <gtest/gtest.h>

#include "errors/errors.h"
#include "gif_support.h"
#include "output/file_writer_test_support.h"
#include "output/gif/web_palette.h"
#include "output/gif/gif_image.h"
#include "output/gif/gif_sub_blocks.h"
#include "output/gif/lzw_encoder.h"

namespace pixalune {
namespace {

using giftest::codedData;
using giftest::gifOf;
using giftest::hex;
using giftest::saveToBytes;

// Expected local table: each web palette entry as r, g, b, then zero bytes up to 256 entries (768
// bytes), the size a packed size field of 7 means.
std::vector<std::uint8_t> webTableBytes()
{
    std::vector<std::uint8_t> out;
    for (const Rgb& c : webPalette()) out.insert(out.end(), {c.r, c.g, c.b});
    out.resize(768, 0);
    return out;
}

TEST(GIFFile, OneBlackPixelIsThe799ByteFile)
{
    Bitmap held(1, 1, PixelFormat::Bgrx32);
    const std::vector<std::uint8_t> file = gifOf(held);

    // Signature, a 1 by 1 screen in little-endian words, screen packed byte 0x77 without the
    // global table flag, background and aspect 0; then the separator 0x2C, left and top 0, a 1 by
    // 1 frame, and packed byte 0x87 flagging a local table.
    std::vector<std::uint8_t> expected = hex({'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0x77, 0, 0,
                                              0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x87});
    const std::vector<std::uint8_t> table = webTableBytes();
    expected.insert(expected.end(), table.begin(), table.end());
    // Minimum code size 8, one sub-block of length 4, the zero-length terminator, then the 0x3B
    // trailer.
    const std::vector<std::uint8_t> tail = hex({8, 0x04, 0x00, 0x01, 0x04, 0x04, 0x00, 0x3B});
    expected.insert(expected.end(), tail.begin(), tail.end());

    // 23 descriptor bytes, 768 table bytes and 8 tail bytes make 799.
    ASSERT_EQ(expected.size(), 799u);
    EXPECT_EQ(file, expected);
}

TEST(GIFFile, TwoByTwoWhiteCodesClear215_258_215End)
{
    Bitmap held(2, 2, PixelFormat::Bgrx32);
    held.fillRect({0, 0, 2, 2}, {255, 255, 255});
    const giftest::CodedData coded = codedData(gifOf(held));
    EXPECT_EQ(coded.minCodeSize, 8);
    // Four white pixels code into a single 6-byte sub-block, and only the trailer follows it.
    EXPECT_EQ(coded.blockSizes, std::vector<int>{6});
    EXPECT_EQ(coded.data, hex({0x00, 0xAF, 0x09, 0xBC, 0x16, 0x10}));
    EXPECT_EQ(coded.tail, hex({0x3B}));
}

TEST(GIFFile, EmptyPictureIsThe14ByteFile)
{
    Bitmap held;
    // With no pixels the header and screen descriptor are followed straight away by the trailer,
    // with no image descriptor, table or coded data.
    EXPECT_EQ(gifOf(held), hex({'G', 'I', 'F', '8', '7', 'a', 0, 0, 0, 0, 0x77, 0, 0, 0x3B}));
}

TEST(GIFFile, ImageWithoutFramesIsRefused)
{
    GifImage image;
    MemorySink sink;
    try {
        image.saveToStream(sink);
        FAIL() << "saved without frames";
    } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Unsupported GIF version");
    }
}

TEST(GIFFile, RefusedImageLeavesTheOldFileAsItWas)
{
    testing_support::ScratchFolder dir;
    const std::vector<std::uint8_t> old = {'o', 'l', 'd', 1, 2, 3};
    testing_support::writeFile(dir.path("old.gif"), old);
    GifImage image;  // no frame: the save fails before any byte is kept
    EXPECT_THROW(image.saveToFile(dir.path("old.gif")), GIFException);
    EXPECT_EQ(testing_support::readFile(dir.path("old.gif")), old);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"old.gif"});
}

// A frame built by hand, with `colours` entries in its local map and the given indices.
GifFrame& addFrame(GifImage& image, int colours, int width, int height, std::vector<std::uint8_t> indices = {})
{
    // Entry i is {i, 7, 9}, so the red byte of an entry read back from the file names its index;
    // image.frames() owns the frame after add, and the returned reference points into it.
    auto frame = std::make_unique<GifFrame>(image);
    std::vector<Rgb> entries(static_cast<std::size_t>(colours));
    for (int i = 0; i < colours; ++i) entries[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), 7, 9};
    frame->colorTable().importPalette(entries.data(), colours);
    frame->setWidth(width);
    frame->setHeight(height);
    if (!indices.empty()) frame->mutableIndices() = std::move(indices);
    GifFrame& ref = *frame;
    image.frames().add(std::move(frame));
    return ref;
}

struct PackedCase {
    int colours;
    std::uint8_t screenPacked;
    std::uint8_t framePacked;
    std::size_t tableBytes;
};

TEST(GIFFile, PackedFieldsAndTableLengthFollowTheLocalColourCount)
{
    // A size field n means 2^(n+1) entries: 3 colours give n = 1, 4 entries, 12 bytes; 17 give n =
    // 4, 32 entries, 96 bytes; 200 reach n = 7, 768 bytes. The screen byte repeats n in bits 4-6
    // and 0-2 without the global flag; the frame byte adds 0x80.
    const PackedCase cases[] = {
        {2, 0x00, 0x80, 6},    {3, 0x11, 0x81, 12},   {4, 0x11, 0x81, 12},   {5, 0x22, 0x82, 24},
        {16, 0x33, 0x83, 48},  {17, 0x44, 0x84, 96},  {200, 0x77, 0x87, 768}, {256, 0x77, 0x87, 768},
    };
    for (const PackedCase& c : cases) {
        SCOPED_TRACE(c.colours);
        GifImage image;
        addFrame(image, c.colours, 3, 2, {0, 1, 1, 0, 1, 0});
        const std::vector<std::uint8_t> file = saveToBytes(image);
        // Offset 10 follows the signature and the two 16-bit screen sides; 22 follows the 0x2C at
        // 13 and four 16-bit position and size words; the local table starts at 23.
        EXPECT_EQ(file[10], c.screenPacked);
        EXPECT_EQ(file[22], c.framePacked);
        const std::size_t tableEnd = 23 + c.tableBytes;
        // The entries, then black filler up to a power of two.
        EXPECT_EQ(file[23 + 3 * (c.colours - 1)], c.colours - 1);
        for (std::size_t i = 23 + 3 * static_cast<std::size_t>(c.colours); i < tableEnd; ++i) ASSERT_EQ(file[i], 0);
        // The minimum code size follows the table: at least 2.
        EXPECT_EQ(file[tableEnd], std::max(2, bitsForColorCount(c.colours)));
        // giflib decodes the file on its own and must give back the indices as written.
        const giftest::DecodedGif decoded = giftest::decodeWithGiflib(file);
        EXPECT_EQ(decoded.indices, hex({0, 1, 1, 0, 1, 0}));
    }
}

TEST(GIFFile, SortedLocalMapMakes89aAndSetsTheSortFlag)
{
    GifImage image;
    GifFrame& frame = addFrame(image, 4, 2, 1);
    // The packed byte gains 0x20 for the sort flag beside 0x80 and size 1 for four entries, and
    // the signature becomes 89a.
    frame.colorTable().setSorted(true);
    const std::vector<std::uint8_t> file = saveToBytes(image);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
    EXPECT_EQ(file[22], 0x80 | 0x20 | 0x01);
}

TEST(GIFFile, GlobalMapIsWrittenAfterTheScreenAndCodesAFrameWithoutLocalMap)
{
    GifImage image;
    const Rgb global[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    image.header().colorTable().importPalette(global, 4);
    image.header().colorTable().setSorted(true);
    // With 0 colours the frame has no local table, so its indices are coded against the four
    // global entries.
    GifFrame& frame = addFrame(image, 0, 2, 2);
    frame.mutableIndices() = hex({3, 2, 1, 0});
    const std::vector<std::uint8_t> file = saveToBytes(image);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
    // Global flag, sort flag 0x08, colour resolution 1 and size 1; the test expects 87a even with
    // a sorted global table.
    EXPECT_EQ(file[10], 0x80 | 0x08 | 0x10 | 0x01);
    // The 12 global bytes fill offsets 13 to 24, moving the separator to 25 and the frame packed
    // byte to 34.
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 13, file.begin() + 25), hex({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(file[25], 0x2C);
    EXPECT_EQ(file[34], 0x00);  // no local table
    EXPECT_EQ(file[35], 2);     // minimum code size from the global table
    const giftest::DecodedGif decoded = giftest::decodeWithGiflib(file);
    EXPECT_EQ(decoded.indices, hex({3, 2, 1, 0}));
}

TEST(GIFFile, IndexOutsideTheColourTableIsRefused)
{
    // Two colours allow indices 0 and 1; index 2 comes last in one case and first in the other.
    for (auto indices : {hex({0, 1, 2, 1}), hex({2, 0, 0, 0})}) {
        GifImage image;
        addFrame(image, 2, 2, 2, indices);
        MemorySink sink;
        try {
            image.saveToStream(sink);
            FAIL() << "saved an index outside the table";
        } catch (const GIFException& e) {
            EXPECT_STREQ(e.what(), "Color not in color table");
        }
    }
}

TEST(GIFLimits, SideAbove65535IsRefusedBeforeTheHeldImageChanges)
{
    for (auto [w, h] : {std::pair{65536, 1}, std::pair{1, 65536}}) {
        Bitmap held(w, h, PixelFormat::Bgrx32);
        held.setPixel(0, 0, {1, 2, 3});
        GifImage image;
        Bitmap previous(2, 2, PixelFormat::Bgrx32);
        // A valid 2 by 2 assignment first, so the header width shows whether the refused one
        // changed anything.
        image.assign(previous);
        try {
            image.assign(held);
            FAIL() << "accepted " << w << "x" << h;
        } catch (const GIFException& e) {
            EXPECT_NE(std::string(e.what()).find("65535"), std::string::npos) << e.what();
        }
        // The refused bitmap keeps its format and pixel: nothing converted it before the size
        // check.
        EXPECT_EQ(held.format(), PixelFormat::Bgrx32);
        EXPECT_EQ(held.pixel(0, 0), (Rgb{1, 2, 3}));
        EXPECT_EQ(image.header().width(), 2);
    }
}

TEST(GIFSubBlocks, DataOf255TimesKBytesEndWithAFullBlock)
{
    struct Case {
        std::size_t bytes;
        std::vector<int> blocks;
    };
    // Data is cut into 255-byte blocks with the remainder last: 256 bytes give 255 then 1, 255 *
    // 300 give exactly 300 full blocks and no empty one after them, zero bytes give none.
    const Case cases[] = {{0, {}}, {1, {1}}, {254, {254}}, {255, {255}}, {256, {255, 1}}, {510, {255, 255}},
                          {255 * 300, std::vector<int>(300, 255)}, {255 * 300 + 7, [] {
                              std::vector<int> v(300, 255);
                              v.push_back(7);
                              return v;
                          }()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        MemorySink sink;
        GifSubBlockWriter writer(sink);
        std::vector<std::uint8_t> data(c.bytes);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31);
        // The expected bytes hold only length bytes and data, so finish adds no zero-length
        // terminator.
        EXPECT_EQ(writer.write(data.data(), data.size()), c.bytes);
        writer.finish();
        std::vector<std::uint8_t> expected;
        std::size_t at = 0;
        for (int n : c.blocks) {
            expected.push_back(static_cast<std::uint8_t>(n));
            expected.insert(expected.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                            data.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(n)));
            at += static_cast<std::size_t>(n);
        }
        EXPECT_EQ(sink.bytes(), expected);
    }
}

TEST(LZWLastChildCache, ForgetsEverythingAtEachNewLifeIncludingWhenLifeNumbersWrap)
{
    LzwLastChildCache cache;
    cache.remember(300, 7, 4000);
    EXPECT_EQ(cache.find(300, 7), 4000);
    EXPECT_EQ(cache.find(300, 8), -1);
    cache.newLife();
    EXPECT_EQ(cache.find(300, 7), -1);

    // An entry of life 0 must not come back when the life numbers start again at 0.
    LzwLastChildCache wrapped;
    wrapped.remember(12, 255, 4094);
    // After the run of newLife calls the old entry must read as absent, and a fresh remember on
    // the same key must be found again.
    for (int i = 0; i < 4095; ++i) wrapped.newLife();
    EXPECT_EQ(wrapped.find(12, 255), -1);
    wrapped.remember(12, 255, 258);
    EXPECT_EQ(wrapped.find(12, 255), 258);
}

TEST(LZWHashTable, FindsStoredKeysThroughCollisions)
{
    LzwStringTable table;
    // Keys whose first slot is the same: the probe sequence must still tell them apart.
    std::vector<std::uint32_t> keys;
    // Five keys below 2^20 that share the hash of 0x12345 all start probing at the same slot.
    const int target = LzwStringTable::hash(0x12345);
    for (std::uint32_t key = 0; keys.size() < 5 && key < (1u << 20); ++key)
        if (LzwStringTable::hash(key) == target) keys.push_back(key);
    ASSERT_EQ(keys.size(), 5u);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        int slot = -1;
        // find sets slot to where a missing key belongs; store fills that slot with codes counting
        // from 258.
        ASSERT_EQ(table.find(keys[i], slot), -1);
        table.store(slot, keys[i], static_cast<int>(258 + i));
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        int slot = -1;
        EXPECT_EQ(table.find(keys[i], slot), static_cast<int>(258 + i));
    }
    table.clear();
    int slot = -1;
    // After clear the key misses and reports its first probe slot, since nothing occupies it.
    EXPECT_EQ(table.find(keys[0], slot), -1);
    EXPECT_EQ(slot, target);
}

}  // namespace
}  // namespace pixalune
