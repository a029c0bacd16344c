// The clipboard's PNG: whatever its bytes, an independent decoder gives back every
// pixel of the capture, in every format and at every level it may be made at.
#include <gtest/gtest.h>

#include "errors/errors.h"
#include "output/file_writer_test_support.h"
#include "output/png/clipboard_png.h"
#include "output/png/png_image.h"
#include "output/png_decoding.h"

using namespace pixalune;
using namespace pixalune::testing_support;

namespace {

std::vector<std::uint8_t> clipboardPngOf(const Bitmap& b, int level = kClipboardPngLevel)
{
    MemorySink sink;
    writeClipboardPng(b, sink, level);
    return sink.bytes();
}

// A 32-bit capture whose fourth bytes are as the screen left them: they carry no colour.
Bitmap withForeignFourthBytes(Bitmap b)
{
    std::uint8_t* p = b.mutableData();
    for (std::size_t i = 3; i < b.byteSize(); i += 4) p[i] = static_cast<std::uint8_t>(i * 13 + 7);
    b.setForeignBitsWithoutColour(true);
    b.changed();
    return b;
}

TEST(ClipboardPng, LibpngReadsBackEveryPixel_InEveryFormatSizeAndLevel)
{
    for (PixelFormat f : kAllFormats) {
        for (const Bitmap& b : {letterF(f), oddPicture(f), oddPicture(f, 1, 9), oddPicture(f, 9, 1), oddPicture(f, 1, 1)}) {
            for (int level : {0, 1, kClipboardPngLevel, 6, 12}) {
                SCOPED_TRACE(testing::Message() << bitsPerPixel(f) << " bpp " << b.width() << "x" << b.height()
                                                << " level " << level);
                expectSamePixels(b, decodeWithLibpng(clipboardPngOf(b, level)));
            }
        }
    }
}

TEST(ClipboardPng, LargePicturesAndScreenLeftoversDecodeExactly)
{
    const Bitmap cases[] = {noisePicture(1023, 301, 7), noisePicture(640, 480, 11, PixelFormat::Bgr24),
                            withForeignFourthBytes(oddPicture(PixelFormat::Bgrx32, 301, 77))};
    for (const Bitmap& b : cases) {
        SCOPED_TRACE(testing::Message() << bitsPerPixel(b.format()) << " bpp " << b.width() << "x" << b.height());
        expectSamePixels(b, decodeWithLibpng(clipboardPngOf(b)));
    }
}

// A paste must not wait for zlib's work: the quick path makes its own, smaller-effort
// stream. Checked on what distinguishes it: the stream is not the saved file's.
TEST(ClipboardPng, TrueColourIsNotTheSavedFile_OtherFormatsAre)
{
    auto saved = [](const Bitmap& b) {
        PngImage png;
        png.assign(b);
        MemorySink sink;
        png.saveToStream(sink);
        return sink.bytes();
    };
    for (PixelFormat f : kAllFormats) {
        const Bitmap b = oddPicture(f, 200, 50);
        SCOPED_TRACE(testing::Message() << bitsPerPixel(f) << " bpp");
        const bool trueColour = f == PixelFormat::Bgrx32 || f == PixelFormat::Bgr24;
        EXPECT_EQ(clipboardPngOf(b) == saved(b), !trueColour);
    }
}

TEST(ClipboardPng, ASinkThatFailsIsAWriteErrorAtEveryCut)
{
    const Bitmap b = noisePicture(64, 32, 3);
    const std::size_t whole = clipboardPngOf(b).size();
    for (std::size_t limit : {std::size_t{0}, std::size_t{8}, std::size_t{20}, std::size_t{33}, whole / 2, whole - 12,
                              whole - 1}) {
        SCOPED_TRACE(limit);
        FailingSink sink(limit);
        EXPECT_THROW(writeClipboardPng(b, sink), EWriteError);
    }
    FailingSink enough(whole);
    EXPECT_NO_THROW(writeClipboardPng(b, enough));
    EXPECT_EQ(enough.written(), whole);
}

}  // namespace
