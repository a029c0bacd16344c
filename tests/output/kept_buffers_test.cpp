// The large buffers saves keep for the next save: reused, made ready by a capture,
// and never a change to what is written.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "image/pixel_blocks.h"
#include "output/file_writer_test_support.h"
#include "output/gif/indexed_picture.h"
#include "output/gif/gif_image.h"
#include "output/jpeg_image.h"
#include "output/png/clipboard_png.h"
#include "output/save_buffers.h"

using namespace pixalune;
using namespace pixalune::testing_support;

namespace {

// Large enough for its buffers to be kept (1 MiB and more), small enough to be quick.
constexpr int kWidth = 1280, kHeight = 1024;

std::vector<std::uint8_t> gifOf(Bitmap held)
{
    GifImage gif;
    gif.assign(held);
    MemorySink sink;
    gif.saveToStream(sink);
    return sink.bytes();
}

std::vector<std::uint8_t> jpegOf(const Bitmap& held, int quality)
{
    JpegImage jpeg;
    jpeg.setQuality(quality);
    jpeg.assign(held);
    MemorySink sink;
    jpeg.saveToStream(sink);
    return sink.bytes();
}

}  // namespace

TEST(KeptSaveBuffers, AGifFrameTakesTheIndexRowsTheLastOneGaveBack_AndWritesTheSameFile)
{
    const Bitmap picture = oddPicture(PixelFormat::Bgrx32, kWidth, kHeight);
    const std::vector<std::uint8_t> first = gifOf(picture);
    ASSERT_GE(keptGifIndices().keptSize(), static_cast<std::size_t>(kWidth) * kHeight);
    // The kept rows still hold the first picture's indices: another picture must not show through.
    Bitmap other(kWidth, kHeight, PixelFormat::Bgrx32);
    other.fillRect({0, 0, kWidth, kHeight}, kBlue);
    const std::vector<std::uint8_t> blue = gifOf(other);
    {
        GifImage gif;
        Bitmap held = other;
        gif.assign(held);
        EXPECT_EQ(keptGifIndices().keptSize(), 0u);  // taken by the frame
    }
    EXPECT_EQ(gifOf(picture), first);
    EXPECT_LT(blue.size(), first.size() / 10);
}

TEST(KeptSaveBuffers, TheNextJpegEncoderCompressesIntoTheSameStreamBuffer)
{
    const Bitmap picture = oddPicture(PixelFormat::Bgrx32, kWidth, kHeight);
    const std::uint8_t* firstStream = nullptr;
    std::vector<std::uint8_t> first;
    {
        JpegImage jpeg;
        jpeg.setQuality(100);
        jpeg.assign(picture);
        MemorySink sink;
        jpeg.saveToStream(sink);
        first = sink.bytes();
        firstStream = jpeg.streamData();
    }
    ASSERT_GE(keptJpegStream().keptSize(), first.size());
    JpegImage jpeg;
    jpeg.setQuality(100);
    jpeg.assign(picture);
    MemorySink sink;
    jpeg.saveToStream(sink);
    EXPECT_EQ(jpeg.streamData(), firstStream);
    EXPECT_EQ(sink.bytes(), first);
}

TEST(KeptSaveBuffers, AStreamLargerThanItsKeptBufferGrowsAndComesOutWhole)
{
    // The kept buffer is far smaller than a noisy picture's stream at quality 100.
    std::free(keptJpegStream().take().data);
    keptJpegStream().reserve(std::size_t{1} << 20);
    const Bitmap noise = oddPicture(PixelFormat::Bgrx32, kWidth, kHeight);
    const std::vector<std::uint8_t> grown = jpegOf(noise, 100);
    EXPECT_GT(grown.size(), std::size_t{1} << 20);
    EXPECT_GE(keptJpegStream().keptSize(), grown.size());
    EXPECT_EQ(jpegOf(noise, 100), grown);
}

TEST(KeptSaveBuffers, ACaptureMakesEveryBufferReady_ForItsScreenSize)
{
    keptGifIndices().take(0);
    std::free(keptJpegStream().take().data);
    reserveSaveBuffers(kWidth, kHeight);
    const std::size_t pixels = static_cast<std::size_t>(kWidth) * kHeight;
    EXPECT_GE(keptGifIndices().keptSize(), pixels);
    EXPECT_GE(keptJpegStream().keptSize(), pixels);
    const std::size_t size24 = Bitmap::strideFor(kWidth, PixelFormat::Bgr24) * kHeight;
    const std::size_t waiting = pixelBlocks().waitingBytes();
    ASSERT_GE(waiting, size24);
    // A second capture of the same screen makes nothing new.
    reserveSaveBuffers(kWidth, kHeight);
    EXPECT_EQ(pixelBlocks().waitingBytes(), waiting);
    EXPECT_EQ(keptGifIndices().keptSize(), pixels);
    // The 24-bit form of a shared held image comes from the block made ready.
    const Bitmap clipboard = oddPicture(PixelFormat::Bgrx32, kWidth, kHeight);
    Bitmap held = clipboard;
    GifImage gif;
    gif.assign(held);
    EXPECT_EQ(held.format(), PixelFormat::Bgr24);
    EXPECT_LE(pixelBlocks().waitingBytes(), waiting - size24);
}

// Idle: everything kept for the next save or paste goes back, pictures in use keep
// their pixels, and the next capture makes the buffers ready again.
TEST(KeptSaveBuffers, ReleaseGivesBackEveryKeptBuffer_ButNotAPictureInUse_AndACaptureMakesThemAgain)
{
    reserveSaveBuffers(kWidth, kHeight);
#ifndef _WIN32
    {
        MemorySink sink;
        writeClipboardPng(oddPicture(PixelFormat::Bgrx32, kWidth, kHeight), sink);
    }
#else
    // The Windows build has no clipboard encoder yet: its buffers are kept by hand.
    keptClipboardPngRows().reserve(static_cast<std::size_t>(kWidth) * 4);
    keptClipboardPngStream().reserve(static_cast<std::size_t>(kWidth) * 4);
#endif
    const Bitmap inUse = oddPicture(PixelFormat::Bgrx32, kWidth, kHeight);
    ASSERT_GT(pixelBlocks().waitingBytes(), 0u);
    ASSERT_GT(keptGifIndices().keptSize(), 0u);
    ASSERT_GT(keptJpegStream().keptSize(), 0u);
    ASSERT_GT(keptClipboardPngRows().keptSize(), 0u);
    ASSERT_GT(keptClipboardPngStream().keptSize(), 0u);

    releaseSaveBuffers();
    EXPECT_EQ(pixelBlocks().waitingBytes(), 0u);
    EXPECT_EQ(keptGifIndices().keptSize(), 0u);
    EXPECT_EQ(keptJpegStream().keptSize(), 0u);
    EXPECT_EQ(keptClipboardPngRows().keptSize(), 0u);
    EXPECT_EQ(keptClipboardPngStream().keptSize(), 0u);
    // Made again in memory of its own, the picture still has every pixel it had.
    const Bitmap expected = oddPicture(PixelFormat::Bgrx32, kWidth, kHeight);
    ASSERT_NE(expected.data(), inUse.data());
    for (int y = 0; y < kHeight; y += 17)
        for (int x = 0; x < kWidth; x += 13) ASSERT_EQ(inUse.pixel(x, y), expected.pixel(x, y));

    reserveSaveBuffers(kWidth, kHeight);
    EXPECT_GE(keptGifIndices().keptSize(), static_cast<std::size_t>(kWidth) * kHeight);
    EXPECT_GE(pixelBlocks().waitingBytes(), Bitmap::strideFor(kWidth, PixelFormat::Bgr24) * kHeight);
}

TEST(KeptSaveBuffers, EveryTakeAndReserveMarksTheKeptMemoryAsUsed)
{
    using std::chrono::steady_clock;
    const auto longAgo = steady_clock::now() - std::chrono::hours(1);
    const std::function<void()> uses[] = {
        [] { pixelBlocks().acquire(kKeptBlockMinimum); },
        [] { pixelBlocks().reserve(kKeptBlockMinimum); },
        [] { keptGifIndices().giveBack(keptGifIndices().take(16)); },
        [] { keptGifIndices().giveBack(keptGifIndices().takeAtLeast(16)); },
        [] { keptGifIndices().reserve(16); },
        [] { keptJpegStream().giveBack(keptJpegStream().take()); },
        [] { keptJpegStream().reserve(16); },
    };
    for (std::size_t i = 0; i < std::size(uses); ++i) {
        SCOPED_TRACE(i);
        markKeptMemoryUse(longAgo);
        const auto before = steady_clock::now();
        uses[i]();
        EXPECT_GE(lastKeptMemoryUse(), before);
    }
    releaseSaveBuffers();
}

// A buffer still in use at the release and let go after it is kept again: that starts
// the idle time over, or it would wait, unused, until the next capture.
TEST(KeptSaveBuffers, ABufferKeptAgainAfterARelease_CountsAsAUse)
{
    using std::chrono::steady_clock;
    constexpr std::size_t kSize = std::size_t{1} << 21;
    struct Case {
        const char* what;
        std::function<std::function<void()>()> takeForLater;  // returns the letting go
        std::function<bool()> keptAgain;
    } cases[] = {
        {"a picture block",
         [] {
             auto block = std::make_shared<std::shared_ptr<std::uint8_t>>(pixelBlocks().acquire(kSize));
             return [block] { block->reset(); };
         },
         [] { return pixelBlocks().waitingBytes() >= kSize; }},
        {"kept bytes",
         [] {
             auto bytes = std::make_shared<std::vector<std::uint8_t>>(keptGifIndices().take(kSize));
             return [bytes] { keptGifIndices().giveBack(std::move(*bytes)); };
         },
         [] { return keptGifIndices().keptSize() >= kSize; }},
        {"a kept buffer",
         [] {
             keptJpegStream().reserve(kSize);
             const KeptBuffer::Block block = keptJpegStream().take();
             return [block] { keptJpegStream().giveBack(block); };
         },
         [] { return keptJpegStream().keptSize() >= kSize; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::function<void()> letGo = c.takeForLater();
        releaseSaveBuffers();
        ASSERT_FALSE(c.keptAgain());
        markKeptMemoryUse(steady_clock::now() - std::chrono::hours(1));
        const std::uint64_t usesBefore = keptMemoryUses();
        const auto before = steady_clock::now();
        letGo();
        EXPECT_TRUE(c.keptAgain());
        EXPECT_GE(lastKeptMemoryUse(), before);
        EXPECT_NE(keptMemoryUses(), usesBefore);
    }
    releaseSaveBuffers();
}
