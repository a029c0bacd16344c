/*
 * Tests the PNG writer by reading its output back. chunksOf splits a file into chunks and checks
 * each CRC, idatStream joins the image-data chunks, and inflateAll unpacks them with zlib, so
 * filter bytes and row data can be compared with the source bitmap. libpng decodes whole files as
 * a separate check of the pixels. Other tests call the filter choice, the filters, the deflate
 * pump and chunk framing directly. The last group checks that a PngImage keeps the picture as it
 * was when assigned.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <png.h>
#include <zlib.h>

#include "errors/errors.h"
#include "output/file_writer_test_support.h"
#include "output/png_decoding.h"
#include "output/png/png_deflate.h"
#include "output/png/png_image.h"

using namespace pixalune;
using namespace pixalune::testing_support;

namespace {

using Bytes = std::vector<std::uint8_t>;

// One parsed chunk; crcOk records whether the stored CRC matched the one computed over the type
// and data.
struct Chunk {
    std::string type;
    Bytes data;
    bool crcOk = false;
};

// Reads a big-endian 32-bit value, the way PNG stores lengths and CRCs.
std::uint32_t be32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

const Bytes kSignature = {137, 80, 78, 71, 13, 10, 26, 10};

// Walks the file after the 8-byte signature: each chunk is a 4-byte length, a 4-byte type, the
// data and a 4-byte CRC, which makes 12 bytes on top of len.
std::vector<Chunk> chunksOf(const Bytes& f)
{
    std::vector<Chunk> out;
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 8), kSignature);
    std::size_t pos = 8;
    // Stops once fewer than 12 bytes remain; any such remainder fails the trailing-bytes check
    // below.
    while (pos + 12 <= f.size()) {
        const std::uint32_t len = be32(&f[pos]);
        Chunk c;
        c.type.assign(reinterpret_cast<const char*>(&f[pos + 4]), 4);
        c.data.assign(f.begin() + pos + 8, f.begin() + pos + 8 + len);
        // The CRC, computed with zlib's crc32, covers the type and the data but not the length
        // field.
        c.crcOk = crc32(0, &f[pos + 4], len + 4) == be32(&f[pos + 8 + len]);
        out.push_back(c);
        pos += 12 + len;
    }
    EXPECT_EQ(pos, f.size()) << "trailing bytes";
    return out;
}

// Defaults to the Sub-only filter set, which is also the writer's own starting set.
Bytes pngOf(const Bitmap& b, PngFilterSet filters = filterBit(PngFilter::Sub))
{
    PngImage png;
    png.setFilters(filters);
    png.assign(b);
    MemorySink sink;
    png.saveToStream(sink);
    return sink.bytes();
}

// The image data may be split over several IDAT chunks; joining them in order gives back the
// single zlib stream.
Bytes idatStream(const std::vector<Chunk>& chunks)
{
    Bytes all;
    for (const Chunk& c : chunks)
        if (c.type == "IDAT") all.insert(all.end(), c.data.begin(), c.data.end());
    return all;
}

// Inflates into a buffer that starts at 64 KiB and doubles whenever it fills, then trims it to the
// bytes produced.
Bytes inflateAll(const Bytes& z)
{
    Bytes out(1 << 16);
    z_stream s{};
    EXPECT_EQ(inflateInit(&s), Z_OK);
    s.next_in = const_cast<Bytef*>(z.data());
    s.avail_in = static_cast<uInt>(z.size());
    std::size_t used = 0;
    int rc = Z_OK;
    // inflate returns Z_OK while it makes progress, so the loop ends at the stream's end or on any
    // error, which the checks below then report.
    while (rc == Z_OK) {
        if (used == out.size()) out.resize(out.size() * 2);
        s.next_out = out.data() + used;
        s.avail_out = static_cast<uInt>(out.size() - used);
        rc = inflate(&s, Z_NO_FLUSH);
        used = out.size() - s.avail_out;
    }
    EXPECT_EQ(rc, Z_STREAM_END);
    EXPECT_EQ(s.avail_in, 0u) << "bytes after the zlib stream";
    inflateEnd(&s);
    out.resize(used);
    return out;
}

// Collapses each run of consecutive IDAT chunks into one entry, so the expected order does not
// depend on how many IDATs the data needed; other repeated types are kept.
std::vector<std::string> typesOf(const std::vector<Chunk>& chunks)
{
    std::vector<std::string> t;
    for (const Chunk& c : chunks)
        if (t.empty() || t.back() != c.type || c.type != "IDAT") t.push_back(c.type);
    return t;
}

}  // namespace

TEST(PngWriter, StartsWithSubFilterLevel7NoInterlaceAnd65535ByteChunks)
{
    PngImage png;
    EXPECT_EQ(png.filters(), filterBit(PngFilter::Sub));
    EXPECT_EQ(png.compressionLevel(), 7);
    EXPECT_EQ(png.interlaceMethod(), 0);
    EXPECT_EQ(png.maxIdatSize(), 65535u);
    // A size below 65535 is not taken: the maximum stays at 65535.
    png.setMaxIdatSize(1000);
    EXPECT_EQ(png.maxIdatSize(), 65535u);
    EXPECT_TRUE(png.chunks().empty());
}

TEST(PngWriter, TrueColourImageIsSignatureHeaderDataAndEnd_AndNothingElse)
{
    for (PixelFormat f : {PixelFormat::Bgrx32, PixelFormat::Bgr24, PixelFormat::Rgb565, PixelFormat::Rgb555}) {
        SCOPED_TRACE(bitsPerPixel(f));
        const Bytes file = pngOf(oddPicture(f));
        const auto chunks = chunksOf(file);
        EXPECT_EQ(typesOf(chunks), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        // The expected header data for oddPicture, identical for all four formats.
        const Bytes ihdr = {0, 0, 0, 47, 0, 0, 0, 33, 8, 2, 0, 0, 0};
        EXPECT_EQ(chunks[0].data, ihdr);
        for (const Chunk& c : chunks) EXPECT_TRUE(c.crcOk) << c.type;
        // The file's last 12 bytes must be the end chunk, so nothing follows it.
        const Bytes end = {0, 0, 0, 0, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
        EXPECT_EQ(Bytes(file.end() - 12, file.end()), end);
    }
}

TEST(PngWriter, ImageDataIsOneZlibStreamWithLevel7Header)
{
    // The first two bytes of the joined data are the zlib header, whose contents depend on the
    // compression level.
    const Bytes z = idatStream(chunksOf(pngOf(letterF())));
    ASSERT_GE(z.size(), 2u);
    EXPECT_EQ(z[0], 0x78);
    EXPECT_EQ(z[1], 0xDA);
}

TEST(PngWriter, OnePixelImageDecompressesToFilterByteAndItsColour)
{
    Bitmap b(1, 1, PixelFormat::Bgrx32);
    b.setPixel(0, 0, Rgb{0x12, 0x34, 0x56});
    // One row: filter-type byte 1 (Sub), then the pixel's red, green and blue; with no pixel to
    // its left, Sub leaves the first pixel unchanged.
    EXPECT_EQ(inflateAll(idatStream(chunksOf(pngOf(b)))), (Bytes{1, 0x12, 0x34, 0x56}));
}

TEST(PngWriter, EveryRowIsSubFilteredFromItsFirstPixel)
{
    const Bitmap b = letterF(PixelFormat::Bgrx32);
    const Bytes raw = inflateAll(idatStream(chunksOf(pngOf(b))));
    // letterF is 6 by 5 pixels: each row is one filter byte plus 3 bytes per pixel, 19 bytes.
    const std::size_t rowLen = 1 + 3 * 6;
    ASSERT_EQ(raw.size(), rowLen * 5);
    for (int y = 0; y < 5; ++y) {
        const std::uint8_t* row = raw.data() + y * rowLen;
        EXPECT_EQ(row[0], 1) << "row " << y;
        const Rgb first = b.pixel(0, y);
        EXPECT_EQ(Bytes(row + 1, row + 4), (Bytes{first.r, first.g, first.b}));
        for (int x = 1; x < 6; ++x) {
            const Rgb c = b.pixel(x, y), left = b.pixel(x - 1, y);
            // Sub subtracts the byte three positions back, the same channel of the left pixel,
            // wrapping modulo 256; e.g. 0x10 minus 0x20 gives 0xF0.
            EXPECT_EQ(row[1 + 3 * x], static_cast<std::uint8_t>(c.r - left.r));
            EXPECT_EQ(row[2 + 3 * x], static_cast<std::uint8_t>(c.g - left.g));
            EXPECT_EQ(row[3 + 3 * x], static_cast<std::uint8_t>(c.b - left.b));
        }
    }
}

TEST(PngWriter, LibpngReadsBackEveryPixel_InEveryFormat)
{
    for (PixelFormat f : kAllFormats) {
        for (const Bitmap& b : {letterF(f), oddPicture(f), oddPicture(f, 1, 9), oddPicture(f, 9, 1)}) {
            SCOPED_TRACE(testing::Message() << bitsPerPixel(f) << " bpp " << b.width() << "x" << b.height());
            expectSamePixels(b, decodeWithLibpng(pngOf(b)));
        }
    }
}

TEST(PngWriter, IndexedImageHasPaletteOfEveryTableEntryAndItsOwnDepth)
{
    for (PixelFormat f : {PixelFormat::Indexed8, PixelFormat::Indexed4, PixelFormat::Indexed1}) {
        const int depth = bitsPerPixel(f);
        SCOPED_TRACE(depth);
        const Bitmap b = oddPicture(f, 13, 4);
        const auto chunks = chunksOf(pngOf(b));
        EXPECT_EQ(typesOf(chunks), (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
        // Byte 8 of the header data is the bit depth and byte 9 the colour type, 3 for a palette
        // image.
        EXPECT_EQ(chunks[0].data[8], depth);
        EXPECT_EQ(chunks[0].data[9], 3);
        // The palette holds all 2^depth table entries at three bytes each: 768 bytes at depth 8,
        // 48 at depth 4, 6 at depth 1.
        ASSERT_EQ(chunks[1].data.size(), 3u << depth);
        for (std::size_t i = 0; i < (1u << depth); ++i) {
            const Rgb c = b.colorTable()[i];
            EXPECT_EQ(Bytes(chunks[1].data.begin() + 3 * i, chunks[1].data.begin() + 3 * i + 3), (Bytes{c.r, c.g, c.b}));
        }
        // Index bytes unchanged, filter distance 1.
        const Bytes raw = inflateAll(idatStream(chunks));
        // 13 indices of depth bits each, rounded up to whole bytes: 13, 7 and 2 bytes for depths
        // 8, 4 and 1.
        const std::size_t rowLen = (13 * depth + 7) / 8;
        ASSERT_EQ(raw.size(), (1 + rowLen) * 4);
        EXPECT_EQ(raw[0], 1);
        EXPECT_EQ(raw[1], b.row(0)[0]);
        if (rowLen > 1) {
            // With a byte distance of 1, the second byte is stored as its difference from the
            // first, modulo 256.
            EXPECT_EQ(raw[2], static_cast<std::uint8_t>(b.row(0)[1] - b.row(0)[0]));
        }
    }
}

TEST(PngWriter, CompressedDataIsCutIntoChunksOfExactly65535BytesButTheLast)
{
    // A 300 by 300 noise picture is large enough to need at least four IDAT chunks.
    const Bitmap b = noisePicture(300, 300, 21);
    const auto chunks = chunksOf(pngOf(b));
    std::vector<std::size_t> sizes;
    for (const Chunk& c : chunks)
        if (c.type == "IDAT") sizes.push_back(c.data.size());
    ASSERT_GE(sizes.size(), 4u);
    // Every IDAT but the last is exactly at the maximum; the last holds the remainder and is
    // neither empty nor full.
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 65535u) << "chunk " << i;
    EXPECT_GT(sizes.back(), 0u);
    EXPECT_LT(sizes.back(), 65535u);
    // The split data must still decode as one stream.
    expectSamePixels(b, decodeWithLibpng(pngOf(b)));
}

TEST(PngWriter, StreamOfExactlyAMultipleOf65535BytesLeavesNoEmptyChunk)
{
    // Noise pictures whose compressed data comes to exactly one and two full chunks.
    struct Case {
        int width, height;
        std::size_t chunks;
    };
    // With seed 1234 these sizes give compressed data of exactly 65535 and 131070 bytes; the first
    // assertion catches a change that moves them off a multiple.
    for (const Case c : {Case{200, 109, 1}, Case{101, 431, 2}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const Bitmap b = noisePicture(c.width, c.height, 1234);
        const auto chunks = chunksOf(pngOf(b));
        ASSERT_EQ(idatStream(chunks).size(), 65535 * c.chunks) << "the fixture no longer lands on a multiple";
        std::size_t idats = 0;
        for (const Chunk& ch : chunks)
            if (ch.type == "IDAT") {
                ++idats;
                // A final chunk that ends exactly at the maximum must not be followed by an empty
                // IDAT, so every IDAT here is full.
                EXPECT_EQ(ch.data.size(), 65535u);
            }
        EXPECT_EQ(idats, c.chunks);
        EXPECT_EQ(chunks.back().type, "IEND");
        expectSamePixels(b, decodeWithLibpng(pngOf(b)));
    }
}

TEST(PngWriter, LargerChunkSizeIsHonoured)
{
    const Bitmap b = noisePicture(300, 300, 8);
    PngImage png;
    // Sizes above 65535 are accepted, unlike smaller ones; the noise data is long enough to fill
    // the first IDAT to exactly 100000 bytes.
    png.setMaxIdatSize(100000);
    png.assign(b);
    MemorySink sink;
    png.saveToStream(sink);
    const auto chunks = chunksOf(sink.bytes());
    // chunks[0] is the header, so the first IDAT must come straight after it.
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[1].data.size(), 100000u);
}

TEST(PngWriter, OtherFilterSetsDecodeToTheSamePixels)
{
    const PngFilterSet all = 0x1F;
    // The empty set is included; the filter-choice test shows that it leaves every row unfiltered.
    const PngFilterSet sets[] = {0,
                                 filterBit(PngFilter::None),
                                 filterBit(PngFilter::Up),
                                 filterBit(PngFilter::Average),
                                 filterBit(PngFilter::Paeth),
                                 static_cast<PngFilterSet>(filterBit(PngFilter::Sub) | filterBit(PngFilter::Up)),
                                 all};
    for (PngFilterSet set : sets) {
        for (PixelFormat f : {PixelFormat::Bgrx32, PixelFormat::Rgb565, PixelFormat::Indexed4}) {
            SCOPED_TRACE(testing::Message() << "set " << int(set) << ", " << bitsPerPixel(f) << " bpp");
            const Bitmap b = oddPicture(f);
            // Whatever filter each row gets, libpng's reconstruction must give back the source
            // pixels.
            expectSamePixels(b, decodeWithLibpng(pngOf(b, set)));
        }
    }
}

TEST(PngWriter, EachRowUsesTheTypeThatTheChoiceRuleGives)
{
    // Rows alike from top to bottom: Up gives zeros everywhere after the first row.
    Bitmap b(16, 4, PixelFormat::Bgr24);
    // Each pixel depends only on x, so every row equals the one above it; Up turns rows 1 to 3
    // into zeros, which outscores Sub.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) b.setPixel(x, y, Rgb{static_cast<std::uint8_t>(x * 29), static_cast<std::uint8_t>(x * x), static_cast<std::uint8_t>(200 - x * 7)});
    const PngFilterSet subUp = filterBit(PngFilter::Sub) | filterBit(PngFilter::Up);
    const Bytes raw = inflateAll(idatStream(chunksOf(pngOf(b, subUp))));
    const std::size_t rowLen = 1 + 48;
    ASSERT_EQ(raw.size(), rowLen * 4);
    // The type byte opens each 49-byte row; rows 1 and 3 must carry type 2, Up.
    EXPECT_EQ(raw[rowLen * 1], 2);
    EXPECT_EQ(raw[rowLen * 3], 2);
}

TEST(PngFilterChoice, FollowsTheScoringRule)
{
    // Five outputs of six bytes; scores count positions 2..5 equal to one of the two before.
    const std::uint8_t none[] = {1, 2, 3, 4, 5, 6};       // score 0
    const std::uint8_t sub[] = {1, 2, 2, 2, 9, 8};        // score 2
    const std::uint8_t up[] = {0, 0, 0, 0, 0, 0};         // score 4
    const std::uint8_t average[] = {5, 6, 5, 6, 7, 8};    // score 2
    const std::uint8_t paeth[] = {7, 1, 1, 1, 1, 2};      // score 3
    // In filter-type order, None to Paeth, one output per filter.
    const std::uint8_t* outputs[5] = {none, sub, up, average, paeth};
    // Builds a filter set by OR-ing the bit of each listed filter.
    auto set = [](std::initializer_list<PngFilter> l) {
        PngFilterSet s = 0;
        for (PngFilter f : l) s |= filterBit(f);
        return s;
    };
    struct Case {
        PngFilterSet set;
        PngFilter expected;
        const char* why;
    };
    const Case cases[] = {
        {0, PngFilter::None, "empty set"},
        {set({PngFilter::None}), PngFilter::None, "only None"},
        {set({PngFilter::Average}), PngFilter::Average, "single member, whatever its score"},
        {set({PngFilter::Sub, PngFilter::Up}), PngFilter::Up, "highest score"},
        {set({PngFilter::Sub, PngFilter::Average}), PngFilter::Sub, "tie keeps the lower type"},
        {set({PngFilter::None, PngFilter::Sub, PngFilter::Paeth}), PngFilter::Paeth, "Paeth scores 3"},
        {set({PngFilter::None, PngFilter::Sub, PngFilter::Up, PngFilter::Average, PngFilter::Paeth}), PngFilter::Up, "all five"},
    };
    // The third argument is the length of each output, 6 bytes here.
    for (const Case& c : cases) EXPECT_EQ(choosePngFilter(c.set, outputs, 6), c.expected) << c.why;

    // Every enabled filter scoring 0: the unfiltered row, even with None left out.
    const std::uint8_t flat0[] = {1, 2, 3, 4, 5, 6};
    const std::uint8_t* zeros[5] = {none, flat0, flat0, flat0, flat0};
    EXPECT_EQ(choosePngFilter(set({PngFilter::Sub, PngFilter::Paeth}), zeros, 6), PngFilter::None);
}

TEST(PngFilterChoice, FiltersMatchTheirDefinitions)
{
    const std::uint8_t raw[] = {10, 20, 30, 40, 50, 60};
    const std::uint8_t prev[] = {5, 250, 30, 100, 0, 7};
    std::uint8_t out[6];
    // Arguments are filter, row, previous row, length and byte distance (2 here), so Sub gives
    // raw[i] minus raw[i-2], with 0 before the start; e.g. 30 minus 10 is 20.
    applyPngFilter(PngFilter::Sub, raw, prev, 6, 2, out);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{10, 20, 20, 20, 20, 20}));
    applyPngFilter(PngFilter::Up, raw, prev, 6, 2, out);
    // Up subtracts the previous row's byte modulo 256; e.g. 20 minus 250 gives 26.
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{5, 26, 0, 196, 50, 53}));
    applyPngFilter(PngFilter::Average, raw, prev, 6, 2, out);
    // Average subtracts the floor of the mean of the left and upper bytes; e.g. at index 1, 20
    // minus (0 + 250) / 2 = 125 gives 151, and at index 3, 40 minus 60 gives 236.
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{8, 151, 10, 236, 35, 37}));
    applyPngFilter(PngFilter::Paeth, raw, prev, 6, 2, out);
    // x=0: a=0,b=5,c=0 -> b; x=2: a=10,b=30,c=5 -> p=35, pa=25,pb=5,pc=30 -> b
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[2], 0);
}

TEST(PngWriter, DeflateFailureIsAnErrorNotAHang)
{
    std::uint8_t out[64];
    for (int flush : {Z_NO_FLUSH, Z_FINISH}) {
        z_stream never{};  // never initialised: zlib refuses it
        std::size_t emitted = 0;
        try {
            // The pump must throw on zlib's first refusal instead of calling again; emitted stays
            // 0 because no output was handed on.
            pumpDeflate(never, flush, out, sizeof out, [&](const std::uint8_t*, std::size_t) { ++emitted; });
            FAIL() << "no error";
        } catch (const EPNGCompression& e) {
            EXPECT_EQ(e.code(), Z_STREAM_ERROR);
            // The message carries the zlib code after the fixed French text.
            EXPECT_EQ(std::string(e.what()), "Erreur de compression PNG #" + std::to_string(Z_STREAM_ERROR));
        }
        EXPECT_EQ(emitted, 0u);
    }
}

TEST(PngWriter, DeflatePumpEmitsOnlyFullBlocksAndEndsOnAnExactMultiple)
{
    // Find an input whose stream length splits into 3 to 9 equal blocks, then pump
    // it with that block size.
    Bytes input;
    // Deflates input at level 7 through a buffer of block bytes, records the size of each block
    // the pump hands on, and returns the bytes left in the buffer without being handed on.
    auto pumpWith = [&](std::size_t block, std::vector<std::size_t>& blocks) {
        z_stream z{};
        EXPECT_EQ(deflateInit(&z, 7), Z_OK);
        Bytes out(block);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(block);
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(input.size());
        auto full = [&](const std::uint8_t*, std::size_t n) { blocks.push_back(n); };
        pumpDeflate(z, Z_NO_FLUSH, out.data(), block, full);
        pumpDeflate(z, Z_FINISH, out.data(), block, full);
        // What the finish call left in the buffer without a full block to emit.
        const std::size_t rest = block - z.avail_out;
        deflateEnd(&z);
        return rest;
    };
    std::size_t total = 0, count = 0;
    for (std::size_t length = 5000; length < 5100 && count == 0; ++length) {
        input.resize(length);
        // The generator restarts from the same seed for each length, so each candidate input is
        // fixed; r >> 24 keeps its top byte.
        std::uint32_t r = 7;
        for (std::size_t i = 0; i < length; ++i) {
            r = r * 1103515245u + 12345u;
            input[i] = static_cast<std::uint8_t>(r >> 24);
        }
        std::vector<std::size_t> none;
        // With a 1 MiB block nothing fills, so no block is emitted and the remainder is the whole
        // stream length.
        total = pumpWith(1 << 20, none);
        ASSERT_TRUE(none.empty());
        // Takes the smallest divisor from 3 to 9; e.g. a 4950-byte stream would give count 3 and
        // blocks of 1650 bytes.
        for (std::size_t k = 3; k < 10 && count == 0; ++k)
            if (total % k == 0) count = k;
    }
    ASSERT_NE(count, 0u);
    std::vector<std::size_t> blocks;
    // When the block size divides the stream exactly, the last block is emitted on finish and
    // nothing is left over.
    EXPECT_EQ(pumpWith(total / count, blocks), 0u);
    EXPECT_EQ(blocks, std::vector<std::size_t>(count, total / count));
}

// The object takes its picture when it is assigned: whatever happens to the held
// image before the write (a capture replacing it, Invert drawing on it, a GIF save
// converting it) does not reach the file.
TEST(PngWriter, WritesThePictureAsAssigned_WhateverTheHeldImageBecomesBeforeTheWrite)
{
    struct Change {
        const char* what;
        std::function<void(Bitmap&)> apply;
    };
    const Change changes[] = {
        {"replaced by a capture of another size and format", [](Bitmap& b) { b = letterF(PixelFormat::Bgr24); }},
        {"drawn on in place", [](Bitmap& b) {
             // Overwrites every byte of each row, padding included, then calls changed().
             for (int y = 0; y < b.height(); ++y) std::memset(b.mutableRow(y), 0xFF, b.stride());
             b.changed();
         }},
        {"converted to 24 bits", [](Bitmap& b) { b.convertTo(PixelFormat::Bgr24); }},
        {"emptied", [](Bitmap& b) { b = Bitmap(); }},
    };
    for (const Change& change : changes) {
        Bitmap held = oddPicture(PixelFormat::Bgrx32);
        // The expected picture, converted before held is changed.
        const Bitmap asAssigned = held.toBgr24();
        PngImage png;
        png.assign(held);
        // The change comes after assign and before the save.
        change.apply(held);
        MemorySink sink;
        png.saveToStream(sink);
        expectSamePixels(asAssigned, decodeWithLibpng(sink.bytes()));
        // The header built at assign also keeps the original width.
        EXPECT_EQ(png.header()->width, static_cast<std::uint32_t>(asAssigned.width())) << change.what;
    }
}

TEST(PngWriter, AssignReplacesTheEarlierChunkList)
{
    const Bitmap indexed = oddPicture(PixelFormat::Indexed8, 5, 5), rgb = letterF();
    PngImage png;
    png.assign(indexed);
    // The indexed image gives four chunks, one of them its palette.
    EXPECT_EQ(png.chunks().size(), 4u);
    png.assign(rgb);
    ASSERT_EQ(png.chunks().size(), 3u);
    EXPECT_EQ(png.chunks()[0]->type(), "IHDR");
    EXPECT_EQ(png.chunks()[1]->type(), "IDAT");
    EXPECT_EQ(png.chunks()[2]->type(), "IEND");
    EXPECT_EQ(png.header()->colorType, 2);
    // Each chunk refers back to the object that holds its list.
    EXPECT_EQ(&png.chunks()[2]->owner(), &png);
}

// The chunk's CRC covers its type and data: known values for the end chunk and for
// the standard check string "123456789" split into a type and data.
TEST(PngChunkFraming, CrcCoversTypeAndDataWithKnownValues)
{
    struct Case {
        const char* type;
        Bytes data;
        Bytes crc;
    };
    const Case cases[] = {
        {"IEND", {}, {0xAE, 0x42, 0x60, 0x82}},
        {"1234", {'5', '6', '7', '8', '9'}, {0xCB, 0xF4, 0x39, 0x26}},
    };
    for (const Case& c : cases) {
        MemorySink sink;
        // Frames one chunk straight into the sink: length, type, data, CRC.
        writePngChunk(sink, c.type, c.data.data(), c.data.size());
        const Bytes& f = sink.bytes();
        ASSERT_EQ(f.size(), 12 + c.data.size()) << c.type;
        // The length field counts only the data, not the type or the CRC.
        EXPECT_EQ(be32(f.data()), c.data.size()) << c.type;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[4]), 4), c.type);
        EXPECT_EQ(Bytes(f.begin() + 8, f.end() - 4), c.data) << c.type;
        EXPECT_EQ(Bytes(f.end() - 4, f.end()), c.crc) << c.type;
    }
}
