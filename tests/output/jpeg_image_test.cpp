/*
 * Tests JpegImage against libjpeg itself: a separate compressor on the library's plain RGB path
 * must produce byte-identical files, and a separate decoder reads back headers, sampling factors,
 * quantisation tables and pixels. Both helpers route library errors through longjmp back to their
 * own setjmp point. The remaining tests cover the compressed stream JpegImage keeps between writes
 * and when a new assign drops it, empty bitmaps, and the EJPEG exception a library error becomes,
 * with files and sinks left as they were.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "errors/errors.h"
#include "output/file_writer_test_support.h"
#include "output/jpeg_image.h"

using namespace pixalune;
using namespace pixalune::testing_support;

namespace {

// pub must stay the first member: the library holds a pointer to it, and testErrorExit casts that
// pointer back to the whole struct to reach landing.
struct TestErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf landing;
};

// The library expects error_exit not to return; jumping to landing hands control to the setjmp
// branch of the function that set it up.
void testErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<TestErrorManager*>(cinfo->err)->landing, 1);
}

// What an independent decoder reads from a stream.
struct DecodedJpeg {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    J_COLOR_SPACE colorSpace = JCS_UNKNOWN;
    bool progressive = false;
    bool jfif = false;
    int jfifMajor = 0, jfifMinor = 0, densityUnit = -1, xDensity = 0, yDensity = 0;
    int h[3] = {}, v[3] = {};
    std::vector<std::vector<unsigned>> quantTables;
    Rgb at(int x, int y) const
    {
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
        return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

DecodedJpeg decodeJpeg(const std::vector<std::uint8_t>& bytes)
{
    // Locals changed between setjmp and longjmp are indeterminate after the jump unless volatile;
    // this pointer never changes, so fields filled before a failure, header values included, stay
    // readable in the error branch, with ok left false.
    DecodedJpeg* out = new DecodedJpeg;  // outlives a jump back
    jpeg_decompress_struct cinfo;
    TestErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = testErrorExit;
    if (setjmp(err.landing)) {
        jpeg_destroy_decompress(&cinfo);
        DecodedJpeg failed = *out;
        delete out;
        return failed;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    out->colorSpace = cinfo.jpeg_color_space;
    out->progressive = cinfo.progressive_mode;
    out->jfif = cinfo.saw_JFIF_marker;
    out->jfifMajor = cinfo.JFIF_major_version;
    out->jfifMinor = cinfo.JFIF_minor_version;
    out->densityUnit = cinfo.density_unit;
    out->xDensity = cinfo.X_density;
    out->yDensity = cinfo.Y_density;
    // At most three components are recorded, matching h and v; a grey image fills only the first.
    for (int c = 0; c < cinfo.num_components && c < 3; ++c) {
        out->h[c] = cinfo.comp_info[c].h_samp_factor;
        out->v[c] = cinfo.comp_info[c].v_samp_factor;
    }
    for (int t = 0; t < NUM_QUANT_TBLS; ++t) {
        if (!cinfo.quant_tbl_ptrs[t]) continue;
        // Copies the 64 steps of each table the header defined, in slot order, so index 0 is the
        // first defined table.
        out->quantTables.emplace_back(cinfo.quant_tbl_ptrs[t]->quantval, cinfo.quant_tbl_ptrs[t]->quantval + DCTSIZE2);
    }
    // Set after reading the header and before starting, so the library converts to red, green,
    // blue as it decodes.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out->width = static_cast<int>(cinfo.output_width);
    out->height = static_cast<int>(cinfo.output_height);
    out->rgb.resize(static_cast<std::size_t>(out->width) * out->height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // One row at a time, straight into rgb at output_scanline * width * 3.
        JSAMPROW row = out->rgb.data() + static_cast<std::size_t>(cinfo.output_scanline) * out->width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out->ok = true;
    DecodedJpeg result = *out;
    delete out;
    return result;
}

// The classic path, independent of ours: red-first rows built pixel by pixel, JCS_RGB.
std::vector<std::uint8_t> classicRgbJpeg(const Bitmap& b, int quality)
{
    jpeg_compress_struct cinfo;
    TestErrorManager err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = testErrorExit;
    // A library error gives an empty vector, so a failure shows as an inequality with our bytes.
    if (setjmp(err.landing)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(b.width());
    cinfo.image_height = static_cast<JDIMENSION>(b.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Defaults first, then quality: jpeg_set_defaults resets the quantisation tables, and TRUE
    // keeps every step within the 1 to 255 range of baseline files.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(b.width()) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < b.width(); ++x) {
            // Each pixel goes through Bitmap::pixel, so every format, indexed included, reaches
            // the library as 8-bit red, green, blue in that order.
            const Rgb c = b.pixel(x, y);
            row[3 * x] = c.r;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.b;
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The library allocated buffer and set size; the bytes are copied out before the buffer is
    // freed.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

std::vector<std::uint8_t> ourJpeg(const Bitmap& b, int quality)
{
    JpegImage jpeg;
    jpeg.setQuality(quality);
    jpeg.assign(b);
    MemorySink sink;
    jpeg.saveToStream(sink);
    return sink.bytes();
}

}  // namespace

TEST(JpegImage, BytesEqualTheClassicRedFirstPath_ForEveryFormatQualityAndSize)
{
    struct Case {
        const char* name;
        Bitmap picture;
    };
    std::vector<Case> cases;
    for (PixelFormat f : kAllFormats) {
        cases.push_back({"letter F", letterF(f)});
        cases.push_back({"odd picture", oddPicture(f)});
    }
    cases.push_back({"noise 32-bit", noisePicture(61, 35, 3)});
    cases.push_back({"noise 24-bit", noisePicture(61, 35, 4, PixelFormat::Bgr24)});
    cases.push_back({"1x1", oddPicture(PixelFormat::Bgrx32, 1, 1)});
    cases.push_back({"1xN", oddPicture(PixelFormat::Bgr24, 1, 40)});
    cases.push_back({"Nx1", oddPicture(PixelFormat::Bgrx32, 40, 1)});
    // Every picture at qualities 100 and 75, one-pixel, single-row and single-column sizes
    // included, must match the classic path byte for byte.
    for (const Case& c : cases) {
        for (int quality : {100, 75}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << c.picture.bitsPerPixel() << " bpp, q" << quality);
            const auto ours = ourJpeg(c.picture, quality);
            ASSERT_FALSE(ours.empty());
            EXPECT_EQ(ours, classicRgbJpeg(c.picture, quality));
        }
    }
}

TEST(JpegImage, Quality100IsBaselineJfifWith420SamplingAndEveryQuantisationStep1)
{
    const DecodedJpeg d = decodeJpeg(ourJpeg(oddPicture(PixelFormat::Bgrx32), 100));
    ASSERT_TRUE(d.ok);
    EXPECT_FALSE(d.progressive);
    EXPECT_EQ(d.colorSpace, JCS_YCbCr);
    EXPECT_TRUE(d.jfif);
    EXPECT_EQ(d.jfifMajor, 1);
    EXPECT_EQ(d.jfifMinor, 1);
    // Density unit 0 with densities of 1 states only a square pixel aspect, with no physical
    // resolution.
    EXPECT_EQ(d.densityUnit, 0);
    EXPECT_EQ(d.xDensity, 1);
    EXPECT_EQ(d.yDensity, 1);
    // Luma sampled 2 by 2 against 1 by 1 for both chroma components is 4:2:0.
    EXPECT_EQ(d.h[0], 2);
    EXPECT_EQ(d.v[0], 2);
    EXPECT_EQ(d.h[1], 1);
    EXPECT_EQ(d.v[1], 1);
    EXPECT_EQ(d.h[2], 1);
    EXPECT_EQ(d.v[2], 1);
    // Quality 100 scales every base step to 0 before clamping, so all 64 steps of both tables
    // become 1.
    ASSERT_EQ(d.quantTables.size(), 2u);
    for (const auto& table : d.quantTables)
        for (unsigned step : table) EXPECT_EQ(step, 1u);
}

TEST(JpegImage, Quality75UsesTheStandardTablesHalved)
{
    const DecodedJpeg d = decodeJpeg(ourJpeg(oddPicture(PixelFormat::Bgrx32), 75));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.quantTables.size(), 2u);
    // The first luminance and chrominance steps of the standard tables are 16 and 17.
    EXPECT_EQ(d.quantTables[0][0], 8u);
    EXPECT_EQ(d.quantTables[1][0], 9u);
    EXPECT_EQ(d.h[0], 2);
    EXPECT_EQ(d.v[0], 2);
    for (const auto& table : d.quantTables)
        for (unsigned step : table) EXPECT_LE(step, 255u);
}

TEST(JpegImage, RoundTripAtQuality100StaysCloseToEveryPixel)
{
    for (PixelFormat f : {PixelFormat::Bgrx32, PixelFormat::Bgr24, PixelFormat::Rgb565}) {
        SCOPED_TRACE(bitsPerPixel(f));
        // Smooth content: only rounding and 4:2:0 chroma averaging separate the pixels
        // (a few steps on a gradient; a red/blue swap or a flip is off by far more).
        Bitmap b(47, 33, f);
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 47; ++x)
                b.setPixel(x, y, Rgb{static_cast<std::uint8_t>(40 + 3 * x), static_cast<std::uint8_t>(200 - 4 * y), static_cast<std::uint8_t>(90 + x + y)});
        const DecodedJpeg d = decodeJpeg(ourJpeg(b, 100));
        ASSERT_TRUE(d.ok);
        ASSERT_EQ(d.width, 47);
        ASSERT_EQ(d.height, 33);
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 47; ++x) {
                // e is read back from the bitmap, so the 565 case is judged against the colours it
                // could store, not the ones requested.
                const Rgb e = b.pixel(x, y), a = d.at(x, y);
                ASSERT_LE(std::abs(e.r - a.r), 6) << x << "," << y;
                ASSERT_LE(std::abs(e.g - a.g), 6) << x << "," << y;
                ASSERT_LE(std::abs(e.b - a.b), 6) << x << "," << y;
            }
    }
}

TEST(JpegImage, RedStaysRedAndBlueStaysBlue)
{
    for (PixelFormat f : {PixelFormat::Bgrx32, PixelFormat::Bgr24, PixelFormat::Rgb565, PixelFormat::Indexed8}) {
        SCOPED_TRACE(bitsPerPixel(f));
        Bitmap b = letterF(f);
        b.resize(16, 16);
        b.fillRect({0, 0, 8, 16}, kRed);
        b.fillRect({8, 0, 16, 16}, kBlue);
        const DecodedJpeg d = decodeJpeg(ourJpeg(b, 100));
        ASSERT_TRUE(d.ok);
        // Samples at x = 2 and x = 13 on row 8 sit away from the edge at x = 8, where 4:2:0 chroma
        // averaging blends the two colours.
        const Rgb red = d.at(2, 8), blue = d.at(13, 8);
        EXPECT_GE(red.r, 245);
        EXPECT_LE(red.g, 10);
        EXPECT_LE(red.b, 10);
        EXPECT_LE(blue.r, 10);
        EXPECT_LE(blue.g, 10);
        EXPECT_GE(blue.b, 245);
    }
}

TEST(JpegImage, AssignTakesItsOwnCopyAndForgetsTheEarlierStream)
{
    Bitmap b = oddPicture(PixelFormat::Bgrx32);
    const auto expected = classicRgbJpeg(b, 100);
    JpegImage jpeg;
    jpeg.setQuality(100);
    jpeg.assign(b);
    b.fillRect({0, 0, 47, 33}, kRed);  // the held image changes after the assignment
    MemorySink first;
    jpeg.saveToStream(first);
    // The first save still matches the picture as it was at assign, so assign copied the pixels.
    EXPECT_EQ(first.bytes(), expected);
    ASSERT_TRUE(jpeg.hasCompressedStream());

    jpeg.assign(b);
    // A new assign drops the kept stream, so the second save compresses the red-filled picture
    // afresh.
    EXPECT_FALSE(jpeg.hasCompressedStream());
    MemorySink second;
    jpeg.saveToStream(second);
    EXPECT_EQ(second.bytes(), classicRgbJpeg(b, 100));
}

TEST(JpegImage, CompletedCompressionIsKept_AndWrittenAgainWithoutCompressing)
{
    JpegImage jpeg;
    jpeg.assign(letterF());
    MemorySink first, second;
    jpeg.saveToStream(first);
    const std::uint8_t* kept = jpeg.streamData();
    jpeg.saveToStream(second);
    // The same stream pointer before and after the second save shows it was written from the kept
    // bytes, not compressed again.
    EXPECT_EQ(jpeg.streamData(), kept);
    EXPECT_EQ(first.bytes(), second.bytes());
    EXPECT_EQ(jpeg.streamSize(), first.bytes().size());
}

TEST(JpegImage, EmptyBitmapGivesAnEmptyStreamAndAnEmptyFile)
{
    ScratchFolder dir;
    for (const Bitmap& b : {Bitmap(), Bitmap(0, 7, PixelFormat::Bgrx32), Bitmap(9, 0, PixelFormat::Bgr24)}) {
        JpegImage jpeg;
        jpeg.assign(b);
        MemorySink sink;
        jpeg.saveToStream(sink);
        EXPECT_TRUE(sink.bytes().empty());
        // An empty picture still counts as compressed with zero bytes, and saveToFile cuts the
        // existing three-byte file down to nothing.
        EXPECT_TRUE(jpeg.hasCompressedStream());
        writeFile(dir.path("e.jpg"), {1, 2, 3});
        jpeg.saveToFile(dir.path("e.jpg"));
        EXPECT_TRUE(std::filesystem::exists(dir.path("e.jpg")));
        EXPECT_EQ(std::filesystem::file_size(dir.path("e.jpg")), 0u);
    }
}

TEST(JpegImage, NoEncoderAtAllWritesAnEmptyStream)
{
    JpegImage jpeg;
    MemorySink sink;
    jpeg.saveToStream(sink);
    EXPECT_TRUE(sink.bytes().empty());
}

TEST(JpegImage, LibraryErrorIsEJpegWithItsCode_AndTheProcessGoesOn)
{
    // Wider than the format allows: the library refuses at the start of compression.
    const Bitmap tooWide(JPEG_MAX_DIMENSION + 1, 1, PixelFormat::Bgrx32);
    JpegImage jpeg;
    jpeg.assign(tooWide);
    MemorySink sink;
    try {
        jpeg.saveToStream(sink);
        FAIL() << "no error";
    } catch (const EJPEG& e) {
        // The message carries the library's numeric error code, here the one for an oversized
        // image.
        EXPECT_EQ(std::string(e.what()), "Erreur JPEG #" + std::to_string(JERR_IMAGE_TOO_BIG));
    }
    // Nothing from the failed compression is kept, and the sink received no bytes.
    EXPECT_FALSE(jpeg.hasCompressedStream());
    EXPECT_TRUE(sink.bytes().empty());
    // A later write tries again, and fails again the same way.
    EXPECT_THROW(jpeg.saveToStream(sink), EJPEG);
}

TEST(JpegImage, FailedCompressionLeavesAnExistingFileAsItWas)
{
    ScratchFolder dir;
    const std::vector<std::uint8_t> old = {0xFF, 0xD8, 1, 2, 3};
    writeFile(dir.path("keep.jpg"), old);
    JpegImage jpeg;
    jpeg.assign(Bitmap(JPEG_MAX_DIMENSION + 1, 1, PixelFormat::Bgr24));
    EXPECT_THROW(jpeg.saveToFile(dir.path("keep.jpg")), EJPEG);
    EXPECT_EQ(readFile(dir.path("keep.jpg")), old);
    // Only keep.jpg is in the folder, so the failed save left no other file behind.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"keep.jpg"});
}

// A failed write keeps the compressed stream: the next write sends the same bytes
// without compressing again.
TEST(JpegImage, WriteStoppedByAFullSink_KeepsTheStreamForTheNextWrite)
{
    const Bitmap b = noisePicture(64, 48, 11);
    JpegImage jpeg;
    jpeg.setQuality(100);
    jpeg.assign(b);
    FailingSink full(600);
    EXPECT_THROW(jpeg.saveToStream(full), EWriteError);
    ASSERT_TRUE(jpeg.hasCompressedStream());
    MemorySink sink;
    jpeg.saveToStream(sink);
    // Equal to a fresh encoder's output: the stream kept after the failure is whole.
    EXPECT_EQ(sink.bytes(), ourJpeg(b, 100));
}

TEST(JpegImage, StreamLargerThanSeveralBufferStepsIsWholeAndIdentical)
{
    const Bitmap b = noisePicture(900, 700, 17);
    const auto ours = ourJpeg(b, 100);
    // Over 1200 KiB of output, so the destination buffer grows several times while still matching
    // the classic path.
    EXPECT_GT(ours.size(), std::size_t{1200} * 1024);
    EXPECT_EQ(ours, classicRgbJpeg(b, 100));
}
