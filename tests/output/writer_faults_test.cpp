// What every writer promises when its output cannot be stored: a sink that fails
// after N bytes is a write error, never a silent short file, and a file that
// cannot be created is reported with its path. One suite, run over the four writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "gif_support.h"
#include "output/bmp_writer.h"
#include "output/byte_sink.h"
#include "output/file_writer_test_support.h"
#include "output/gif/gif_image.h"
#include "output/jpeg_image.h"
#include "output/png/png_image.h"

namespace pixalune {
namespace {

using namespace testing_support;

// Each writer: the pictures it is tried on, the byte counts where its format
// changes block (a failure there must be caught as well as anywhere else), and
// how it writes to a sink and to a file.
struct BmpWriting {
    static constexpr const char* kExtension = ".bmp";
    static std::vector<Bitmap> pictures() { return {noisePicture(300, 300, 5, PixelFormat::Indexed8)}; }
    // Inside the file header, after both headers, around the end of the colour table.
    static std::vector<std::size_t> blockEdges() { return {13, 54, 54 + 1024, 54 + 1025}; }
    static void write(const Bitmap& b, ByteSink& sink) { writeBmp(b, sink); }
    static void save(const Bitmap& b, const std::string& path) { saveBmpToFile(b, path); }
};

struct JpegWriting {
    static constexpr const char* kExtension = ".jpg";
    static std::vector<Bitmap> pictures() { return {noisePicture(64, 48, 11)}; }
    // Inside the tables that come before the first scan.
    static std::vector<std::size_t> blockEdges() { return {600}; }
    static JpegImage image(const Bitmap& b)
    {
        JpegImage jpeg;
        jpeg.setQuality(100);
        jpeg.assign(b);
        return jpeg;
    }
    static void write(const Bitmap& b, ByteSink& sink) { image(b).saveToStream(sink); }
    static void save(const Bitmap& b, const std::string& path) { image(b).saveToFile(path); }
};

struct PngWriting {
    static constexpr const char* kExtension = ".png";
    static std::vector<Bitmap> pictures() { return {noisePicture(200, 200, 3)}; }
    // The signature, the header chunk's length and end, inside the first data chunk.
    static std::vector<std::size_t> blockEdges() { return {7, 8, 20, 33, 33 + 8 + 100}; }
    static void write(const Bitmap& b, ByteSink& sink)
    {
        PngImage png;
        png.assign(b);
        png.saveToStream(sink);
    }
    static void save(const Bitmap& b, const std::string& path)
    {
        PngImage png;
        png.assign(b);
        png.saveToFile(path);
    }
};

struct GifWriting {
    static constexpr const char* kExtension = ".gif";
    // A picture of one sub-block, and one whose coded data fills many.
    static std::vector<Bitmap> pictures() { return {giftest::letterF(), giftest::noise(300, 300, 7)}; }
    // The signature, the logical screen, the image descriptor, around the end of the colour table.
    static std::vector<std::size_t> blockEdges() { return {5, 6, 12, 13, 22, 23, 790, 791, 792, 793}; }
    // The assignment converts the picture it takes: each write gets its own copy.
    static void write(const Bitmap& b, ByteSink& sink)
    {
        Bitmap held = b;
        GifImage gif;
        gif.assign(held);
        gif.saveToStream(sink);
    }
    static void save(const Bitmap& b, const std::string& path)
    {
        Bitmap held = b;
        GifImage gif;
        gif.assign(held);
        gif.saveToFile(path);
    }
};

template <class Writing>
std::vector<std::uint8_t> bytesOf(const Bitmap& b)
{
    MemorySink sink;
    Writing::write(b, sink);
    return sink.bytes();
}

template <class Writing>
class WriterFaults : public ::testing::Test {};

using Writers = ::testing::Types<BmpWriting, JpegWriting, PngWriting, GifWriting>;
TYPED_TEST_SUITE(WriterFaults, Writers);

TYPED_TEST(WriterFaults, SinkFailingAfterNBytes_IsAWriteError_AndEnoughRoomTakesEveryByte)
{
    for (const Bitmap& picture : TypeParam::pictures()) {
        const std::size_t size = bytesOf<TypeParam>(picture).size();
        SCOPED_TRACE(size);
        std::vector<std::size_t> limits = {0, 1, size / 2, size - 3, size - 2, size - 1};
        for (std::size_t edge : TypeParam::blockEdges())
            if (edge < size) limits.push_back(edge);
        for (std::size_t limit : limits) {
            FailingSink sink(limit);
            EXPECT_THROW(TypeParam::write(picture, sink), EWriteError) << "limit " << limit;
        }
        FailingSink enough(size);
        EXPECT_NO_THROW(TypeParam::write(picture, enough));
        EXPECT_EQ(enough.written(), size);
    }
}

TYPED_TEST(WriterFaults, SaveToFile_WritesTheStreamsBytes_OverALongerOldFile)
{
    ScratchFolder dir;
    const Bitmap picture = letterF();
    const std::string path = dir.path(std::string("f") + TypeParam::kExtension);
    writeFile(path, std::vector<std::uint8_t>(5000, 0xAA));
    TypeParam::save(picture, path);
    EXPECT_EQ(readFile(path), bytesOf<TypeParam>(picture));
    EXPECT_EQ(dir.names(), std::vector<std::string>{std::string("f") + TypeParam::kExtension});
}

TYPED_TEST(WriterFaults, FileThatCannotBeCreated_IsReportedWithItsPath)
{
    ScratchFolder dir;
    writeFile(dir.path("plain"), {1, 2});
    const std::string path = dir.path("plain") + "/f" + TypeParam::kExtension;
    try {
        TypeParam::save(letterF(), path);
        FAIL() << "created a file under a regular file";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Impossible de créer le fichier " + path);
    }
    EXPECT_EQ(readFile(dir.path("plain")), (std::vector<std::uint8_t>{1, 2}));
}

}  // namespace
}  // namespace pixalune
