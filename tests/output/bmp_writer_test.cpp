/*
 * Tests the BMP writer by running it into a memory sink and checking the bytes it writes. The
 * checks cover the exact 54-byte headers, bottom-up row order, rows padded with zeros to a 4-byte
 * multiple, 16-bit pixels rewritten in 5-5-5 layout, colour tables for indexed formats, and a
 * saved file matching the memory output. readBmp decodes the bytes from header fields alone, so
 * every pixel of every format can be compared with the source Bitmap. u16 and u32 read the
 * little-endian header fields at fixed offsets.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "errors/errors.h"
#include "output/bmp_writer.h"
#include "output/file_writer_test_support.h"

using namespace pixalune;
using namespace pixalune::testing_support;

namespace {

// Little-endian 32-bit field. The top byte is cast first because a promoted uint8_t shifted left
// by 24 overflows int for bytes of 0x80 and above.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// Little-endian 16-bit field: bytes 0x18, 0x00 read as 24.
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Every byte writeBmp produced for the bitmap, in order, so tests can index header fields and
// pixel rows directly.
std::vector<std::uint8_t> bmpOf(const Bitmap& b)
{
    MemorySink sink;
    writeBmp(b, sink);
    return sink.bytes();
}

// A plain reader, written from the file format alone: the colours of every pixel.
struct DecodedBmp {
    int width = 0, height = 0, bpp = 0;
    std::vector<Rgb> pixels;  // top-down
    // Rows are counted from the top, matching the order readBmp appends pixels: index y * width +
    // x.
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Trusts only the header: data offset at 10, width at 18, height at 22, depth at 28, colours used
// at 46. The colour table is read from 54, straight after a 40-byte info header.
DecodedBmp readBmp(const std::vector<std::uint8_t>& f)
{
    DecodedBmp d;
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    const std::uint32_t offset = u32(f, 10);
    d.width = static_cast<int>(u32(f, 18));
    d.height = static_cast<int>(u32(f, 22));
    d.bpp = u16(f, 28);
    // Rows round up to whole 32-bit words: width 5 at 24 bpp gives (120 + 31) / 32 * 4 = 16 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(d.width) * d.bpp + 31) / 32) * 4;
    std::vector<Rgb> table;
    if (d.bpp <= 8)
        for (std::uint32_t i = 0; i < u32(f, 46); ++i) {
            const std::size_t e = 54 + 4 * i;
            // Table entries are stored blue, green, red, then a reserved byte.
            table.push_back(Rgb{f[e + 2], f[e + 1], f[e]});
        }
    for (int y = 0; y < d.height; ++y) {
        // Stored rows run bottom-up, so picture row y is stored row height-1-y. With height 2, y =
        // 0 reads the second stored row.
        const std::uint8_t* row = f.data() + offset + static_cast<std::size_t>(d.height - 1 - y) * stride;
        for (int x = 0; x < d.width; ++x) {
            switch (d.bpp) {
            // 32-bit pixels are blue, green, red, then an unused byte.
            case 32: d.pixels.push_back(Rgb{row[4 * x + 2], row[4 * x + 1], row[4 * x]}); break;
            case 24: d.pixels.push_back(Rgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]}); break;
            case 16: {
                const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
                // Bit 15 must be clear. Red sits in bits 10-14, green in 5-9 and blue in 0-4, each
                // passed through expand5.
                EXPECT_EQ(v & 0x8000, 0u);
                d.pixels.push_back(Rgb{expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31)});
                break;
            }
            default: {
                // Indices are packed from the most significant bit. At 4 bpp, x = 3 gives perByte
                // 2 and shift 8 - 4 * 2 = 0, so it reads the low nibble of byte 1. At 1 bpp, x = 0
                // reads bit 7.
                const int perByte = 8 / d.bpp;
                const int shift = 8 - d.bpp * (x % perByte + 1);
                const unsigned index = (row[x / perByte] >> shift) & ((1u << d.bpp) - 1);
                // at() throws if an index points past the table the header declared.
                d.pixels.push_back(table.at(index));
            }
            }
        }
    }
    return d;
}

// 5-6-5 colours as they read back from 5-5-5: green loses its lowest bit.
Rgb as555(Rgb c)
{
    // Keeps the top five bits of each channel, the only part a 5-5-5 pixel can carry back.
    return Rgb{expand5(c.r >> 3), expand5(c.g >> 3), expand5(c.b >> 3)};
}

}  // namespace

TEST(BmpWriter, ThirtyTwoBitHeaderIsExact_AndBottomRowComesFirst)
{
    // 3 pixels of 4 bytes make 12-byte rows with no padding: 24 bytes of image, 78 in all.
    Bitmap b(3, 2, PixelFormat::Bgrx32);
    b.setPixel(0, 0, Rgb{1, 2, 3});
    b.setPixel(2, 1, Rgb{0xAA, 0xBB, 0xCC});
    const auto f = bmpOf(b);
    const std::vector<std::uint8_t> header = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file size 54 + 4*3*2, offset 54
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0,           // info size, width, height
        1, 0, 32, 0, 0, 0, 0, 0, 24, 0, 0, 0,          // planes, depth, compression, image size
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // resolutions, colours used, important
    };
    ASSERT_EQ(f.size(), 78u);
    EXPECT_EQ(std::vector<std::uint8_t>(f.begin(), f.begin() + 54), header);
    // Bottom row (y = 1) first: its last pixel is (AA, BB, CC) stored blue first.
    EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + 62, f.begin() + 66), (std::vector<std::uint8_t>{0xCC, 0xBB, 0xAA, 0}));
    // The top row follows at 66, and its first pixel (0, 0) reads 3, 2, 1 in blue-first order.
    EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + 66, f.begin() + 70), (std::vector<std::uint8_t>{3, 2, 1, 0}));
}

TEST(BmpWriter, OddWidth24BitRowsArePaddedWithZeros)
{
    // 5 pixels of 3 bytes fill 15 bytes, padded to a stride of 16.
    Bitmap b(5, 3, PixelFormat::Bgr24);
    b.fillRect({0, 0, 5, 3}, Rgb{0xFF, 0xFF, 0xFF});
    const auto f = bmpOf(b);
    const std::size_t stride = 16;
    EXPECT_EQ(f.size(), 54 + stride * 3);
    EXPECT_EQ(u32(f, 2), 54 + stride * 3);
    EXPECT_EQ(u32(f, 34), stride * 3);
    EXPECT_EQ(u16(f, 28), 24);
    // True colour declares no colour table.
    EXPECT_EQ(u32(f, 46), 0u);
    for (int r = 0; r < 3; ++r) {
        const std::size_t at = 54 + r * stride;
        for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(f[at + i], 0xFF);
        // The sixteenth byte of each row is padding and must be zero.
        EXPECT_EQ(f[at + 15], 0) << "padding of row " << r;
    }
}

TEST(BmpWriter, SixteenBitPixelsAreWrittenIn555Layout)
{
    // stored is the raw little-endian value in the bitmap; written is the value expected in the
    // file.
    struct Case {
        PixelFormat format;
        std::uint16_t stored;
        std::uint16_t written;
    };
    // 5-6-5 red 31 in bits 11-15 moves to bits 10-14 (0x7C00). Green 63 in bits 5-10 becomes 31 in
    // bits 5-9 (0x03E0), so a green of 1 becomes 0.
    const Case cases[] = {
        {PixelFormat::Rgb565, 0xF800, 0x7C00},  // red
        {PixelFormat::Rgb565, 0x07E0, 0x03E0},  // green
        {PixelFormat::Rgb565, 0x001F, 0x001F},  // blue
        {PixelFormat::Rgb565, 0x0020, 0x0000},  // green's lowest bit is dropped
        {PixelFormat::Rgb565, 0xFFFF, 0x7FFF},
        {PixelFormat::Rgb555, 0x7C1F, 0x7C1F},
        {PixelFormat::Rgb555, 0xFFFF, 0x7FFF},  // bit 15 carries no colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Bitmap b(1, 1, c.format);
        // Raw bytes are set directly, so the exact stored bits, bit 15 included, reach the writer.
        b.mutableRow(0)[0] = static_cast<std::uint8_t>(c.stored);
        b.mutableRow(0)[1] = static_cast<std::uint8_t>(c.stored >> 8);
        const auto f = bmpOf(b);
        EXPECT_EQ(u16(f, 28), 16);
        // Compression at offset 30 is zero: plain 5-5-5, no bit masks.
        EXPECT_EQ(u32(f, 30), 0u);
        EXPECT_EQ(u32(f, 46), 0u);
        // 54 header bytes + 2 pixel bytes + 2 padding bytes.
        EXPECT_EQ(f.size(), 58u);
        EXPECT_EQ(u16(f, 54), c.written);
        EXPECT_EQ(u16(f, 56), 0);
    }
}

TEST(BmpWriter, IndexedImagesCarryTheirColourTable)
{
    for (PixelFormat format : {PixelFormat::Indexed8, PixelFormat::Indexed4, PixelFormat::Indexed1}) {
        const int d = bitsPerPixel(format);
        SCOPED_TRACE(d);
        const Bitmap b = oddPicture(format, 13, 3);
        const auto f = bmpOf(b);
        // At 4 bpp: 16 colours, an info header of 40 + 64 = 104, a stride of ((52 + 31) / 32) * 4
        // = 8, and data at 14 + 104 = 118.
        const std::uint32_t colours = 1u << d;
        const std::uint32_t header = 40 + 4 * colours;
        const std::uint32_t stride = ((13 * d + 31) / 32) * 4;
        EXPECT_EQ(u32(f, 2), 14 + header + stride * 3);
        EXPECT_EQ(u32(f, 10), 14 + header);
        EXPECT_EQ(u32(f, 14), 40u);
        EXPECT_EQ(u16(f, 28), d);
        EXPECT_EQ(u32(f, 34), stride * 3);
        EXPECT_EQ(u32(f, 46), colours);
        EXPECT_EQ(u32(f, 50), 0u);
        ASSERT_EQ(f.size(), 14 + header + stride * 3);
        for (std::uint32_t i = 0; i < colours; ++i) {
            const Rgb c = b.colorTable()[i];
            EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + 54 + 4 * i, f.begin() + 58 + 4 * i),
                      (std::vector<std::uint8_t>{c.b, c.g, c.r, 0}));
        }
        // Rows bottom-up, indices packed from the most significant bit.
        const std::uint8_t* firstStored = f.data() + 14 + header;
        // The first stored row is bitmap row 2, the bottom one, compared over its (13d + 7) / 8
        // used bytes only.
        EXPECT_EQ(std::memcmp(firstStored, b.row(2), (13 * d + 7) / 8), 0);
    }
}

TEST(BmpWriter, PlainReaderGetsBackEveryPixel_InEveryFormat)
{
    for (PixelFormat format : kAllFormats) {
        for (const Bitmap& b : {letterF(format), oddPicture(format)}) {
            SCOPED_TRACE(testing::Message() << bitsPerPixel(format) << " bpp " << b.width() << "x" << b.height());
            const DecodedBmp d = readBmp(bmpOf(b));
            ASSERT_EQ(d.width, b.width());
            ASSERT_EQ(d.height, b.height());
            for (int y = 0; y < b.height(); ++y)
                for (int x = 0; x < b.width(); ++x) {
                    // 5-6-5 pixels are compared after reduction to what 5-5-5 can hold.
                    const Rgb expected = format == PixelFormat::Rgb565 ? as555(b.pixel(x, y)) : b.pixel(x, y);
                    ASSERT_EQ(d.at(x, y), expected) << "pixel " << x << "," << y;
                }
        }
    }
}

TEST(BmpWriter, LargeImageSpanningManyBlocksRoundTrips)
{
    const Bitmap b = noisePicture(1001, 301, 99, PixelFormat::Bgr24);
    const auto f = bmpOf(b);
    // 1001 pixels take 3003 bytes, padded to the stride.
    const std::size_t stride = Bitmap::strideFor(1001, PixelFormat::Bgr24);
    ASSERT_EQ(f.size(), 54 + stride * 301);
    for (int y = 0; y < 301; ++y)
        ASSERT_EQ(std::memcmp(f.data() + 54 + (300 - y) * stride, b.row(y), 3003), 0) << "row " << y;
}

TEST(BmpWriter, EmptyImageIsJustTheHeaders)
{
    // A 0x0 image has no rows, so the file is exactly the headers, with zero width and image size.
    const auto f = bmpOf(Bitmap(0, 0, PixelFormat::Bgrx32));
    ASSERT_EQ(f.size(), 54u);
    EXPECT_EQ(u32(f, 2), 54u);
    EXPECT_EQ(u32(f, 18), 0u);
    EXPECT_EQ(u32(f, 34), 0u);
}

TEST(BmpWriter, ImageConvertedTo24BitIsWrittenAt24Bit)
{
    Bitmap b = oddPicture(PixelFormat::Bgrx32, 7, 3);
    b.convertTo(PixelFormat::Bgr24);
    const auto f = bmpOf(b);
    EXPECT_EQ(u16(f, 28), 24);
    // 7 pixels at 3 bytes = 21, padded to 24 per row, times 3 rows.
    EXPECT_EQ(f.size(), 54u + 24 * 3);
}

TEST(BmpWriter, FileHoldsTheSameBytesAsMemory_OverManyGatheredRows)
{
    ScratchFolder dir;
    for (PixelFormat f : {PixelFormat::Bgrx32, PixelFormat::Bgr24, PixelFormat::Rgb565, PixelFormat::Indexed4}) {
        SCOPED_TRACE(bitsPerPixel(f));
        Bitmap b = noisePicture(50, 2500, 31, f);
        if (isIndexed(f)) b.setColorTable(distinctTable(f));
        // Clear the padding that the noise filled, as a capture has it.
        const std::size_t used = (50 * static_cast<std::size_t>(bitsPerPixel(f)) + 7) / 8;
        // At 4 bpp, used is (200 + 7) / 8 = 25 bytes, and the rest of each stride is zeroed.
        for (int y = 0; y < b.height(); ++y) std::memset(b.mutableRow(y) + used, 0, b.stride() - used);
        saveBmpToFile(b, dir.path("many.bmp"));
        // The saved file must equal writeBmp's memory output byte for byte.
        EXPECT_EQ(readFile(dir.path("many.bmp")), bmpOf(b));
        const DecodedBmp d = readBmp(bmpOf(b));
        // The last pixel lies in the bottom row, which is stored first, so this checks both ends
        // of the gathering.
        EXPECT_EQ(d.at(49, 2499), f == PixelFormat::Rgb565 ? as555(b.pixel(49, 2499)) : b.pixel(49, 2499));
    }
}

TEST(BmpWriter, RowPaddingIsWrittenAsZerosWhateverTheImageHoldsThere)
{
    Bitmap b = oddPicture(PixelFormat::Bgr24, 5, 3);  // 15 bytes of pixels, stride 16
    // Byte 15 of each row lies past the 15 pixel bytes, in the padding.
    for (int y = 0; y < 3; ++y) b.mutableRow(y)[15] = 0xEE;
    ScratchFolder dir;
    saveBmpToFile(b, dir.path("pad.bmp"));
    const auto f = readFile(dir.path("pad.bmp"));
    ASSERT_EQ(f.size(), 54u + 48);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(f[54 + 16 * r + 15], 0);
        // File row r holds bitmap row 2 - r, because rows are stored bottom-up.
        EXPECT_EQ(std::memcmp(f.data() + 54 + 16 * r, b.row(2 - r), 15), 0);
    }
}
