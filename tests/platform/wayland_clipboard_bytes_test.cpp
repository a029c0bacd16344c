// The clipboard's encoded forms of a capture, made once whichever thread asks first,
// and the writer threads that make or wait for them before sending them down a pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "output/bmp_writer.h"
#include "output/byte_sink.h"
#include "output/png/clipboard_png.h"
#include "platform/wayland/data_control_clipboard.h"
#include "platform/wayland/pipe_writers.h"

namespace pixalune {
namespace {

std::shared_ptr<const Bitmap> picture()
{
    auto b = std::make_shared<Bitmap>(47, 33, PixelFormat::Bgrx32);
    for (int y = 0; y < b->height(); ++y)
        for (int x = 0; x < b->width(); ++x)
            b->setPixel(x, y, {static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 7), static_cast<std::uint8_t>(x ^ y)});
    return b;
}

std::vector<std::uint8_t> readAll(int fd)
{
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    close(fd);
    return bytes;
}

TEST(WaylandClipboardBytes, EachFormIsMadeOnceForEveryThreadAndCopyAndIsTheWritersOwn)
{
    const auto bitmap = picture();
    MemorySink png, bmp;
    writeClipboardPng(*bitmap, png);
    writeBmp(*bitmap, bmp);
    const ClipboardImageBytes bytes(bitmap);
    const ClipboardImageBytes copy = bytes;
    std::vector<ClipboardImageBytes::Bytes> got(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] { got[i] = (i % 2 ? copy : bytes).encoded(i % 4 < 2 ? "image/png" : "image/bmp"); });
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_TRUE(got[i]) << i;
        EXPECT_EQ(got[i], got[i % 4 < 2 ? 0 : 2]) << i;
    }
    EXPECT_EQ(*got[0], png.bytes());
    EXPECT_EQ(*got[2], bmp.bytes());
    EXPECT_EQ(bytes.encoded("text/plain"), nullptr);
}

TEST(WaylandClipboardBytes, AWriterSendsWhatItsThreadMakesAndNothingForNone)
{
    const auto made = std::make_shared<const std::vector<std::uint8_t>>(300000, std::uint8_t{0x5A});
    int withBytes[2], without[2];
    ASSERT_EQ(pipe2(withBytes, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(without, O_CLOEXEC), 0);
    std::thread::id makerThread;
    {
        PipeWriters writers;
        writers.start(withBytes[1], [&] {
            makerThread = std::this_thread::get_id();
            return made;
        });
        writers.start(without[1], [] { return PipeWriters::Bytes(); });
        // Read while the writers run: the first one's bytes fill more than a pipe holds.
        EXPECT_EQ(readAll(withBytes[0]), *made);
        EXPECT_TRUE(readAll(without[0]).empty());
    }
    EXPECT_NE(makerThread, std::this_thread::get_id());
}

TEST(WaylandClipboardBytes, WorkStartedAheadIsWaitedForWhenTheWritersGo)
{
    std::atomic<bool> done{false};
    {
        PipeWriters writers;
        writers.run([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            done = true;
        });
    }
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace pixalune
