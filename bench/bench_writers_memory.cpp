// Memory that saving a 3840 x 2160 capture adds beyond the held image, per writer,
// for the first save after a capture and for the tenth of ten capture-and-save
// rounds in a row.
//
// How it is measured: this executable defines malloc, calloc, realloc, free and the
// aligned allocators itself, forwarding to glibc's own entry points, and keeps a
// count of the bytes in use (usable size of each block) and its peak. Every
// allocation in the process goes through them, libjpeg's and zlib's included.
//
// A round is what the program does: a capture (the held image and the clipboard's
// copy share its pixels; the buffers a save needs are made ready, as the main window
// does after each capture), then a save through a new format object. For each save:
//   added_peak_MiB  the peak of bytes in use during the save, less those in use
//                   just before it (first_: of the first round, else of the tenth);
//   kept_MiB        what the process keeps between saves, before the tenth: the
//                   picture blocks waiting for reuse, the GIF index rows and the
//                   JPEG stream buffer, all made at the first capture;
//   growth_MiB      bytes in use after the tenth round less after the first.
// GIF's own memory is its 24-bit form of the held image, its index rows and what the
// save adds; JPEG's, what the save adds beside the growth of its stream buffer.
// The writers' output goes to a sink that keeps nothing, so the file itself is not
// counted.
//
// Run: build/default/bench/bench_writers_memory
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "bench_pictures.h"
#include "image/pixel_blocks.h"
#include "output/bmp_writer.h"
#include "output/gif/indexed_picture.h"
#include "output/gif/gif_image.h"
#include "output/invert.h"
#include "output/jpeg_image.h"
#include "output/png/png_image.h"
#include "output/save_buffers.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {

std::atomic<long long> inUse{0};
std::atomic<long long> peak{0};

void counted(void* p)
{
    if (!p) return;
    const long long now = inUse.fetch_add(static_cast<long long>(malloc_usable_size(p))) + static_cast<long long>(malloc_usable_size(p));
    long long old = peak.load();
    while (now > old && !peak.compare_exchange_weak(old, now)) {
    }
}

void uncounted(void* p)
{
    if (p) inUse.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}

}  // namespace

extern "C" {

void* malloc(std::size_t n)
{
    void* p = __libc_malloc(n);
    counted(p);
    return p;
}

void* calloc(std::size_t n, std::size_t size)
{
    void* p = __libc_calloc(n, size);
    counted(p);
    return p;
}

void* realloc(void* old, std::size_t n)
{
    uncounted(old);
    void* p = __libc_realloc(old, n);
    if (p) counted(p);
    else if (old && n) counted(old);  // the old block is still there
    return p;
}

void free(void* p)
{
    uncounted(p);
    __libc_free(p);
}

void* memalign(std::size_t alignment, std::size_t n)
{
    void* p = __libc_memalign(alignment, n);
    counted(p);
    return p;
}

void* aligned_alloc(std::size_t alignment, std::size_t n)
{
    return memalign(alignment, n);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t n)
{
    void* p = memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

}  // extern "C"

using namespace pixalune;
using namespace pixalune::bench;

namespace {

class NullSink : public ByteSink {
public:
    void write(const void*, std::size_t size) override { total_ += size; }

private:
    std::size_t total_ = 0;
};

constexpr double kMiB = 1024.0 * 1024.0;
constexpr int kWidth = 3840, kHeight = 2160;
constexpr int kRounds = 10;

// Runs `save` once and returns the bytes it added at its peak.
double addedPeakMiB(const std::function<void()>& save)
{
    const long long before = inUse.load();
    peak.store(before);
    save();
    return static_cast<double>(peak.load() - before) / kMiB;
}

double keptForSavesMiB()
{
    return static_cast<double>(pixelBlocks().waitingBytes() + keptGifIndices().keptSize() + keptJpegStream().keptSize()) /
           kMiB;
}

struct Round {
    double added = 0;
    double kept = 0;
    long long inUseAfter = 0;
};

// Ten capture-and-save rounds; `save` gets the held image (its pixels shared with
// the clipboard's copy, as after a capture) and returns what of the added peak is
// the writer's own beyond the limit's allowances, when it has some.
void runRounds(benchmark::State& state, PictureKind kind, const std::function<void(Bitmap& held)>& save)
{
    const Bitmap clipboard = makePicture(kind, kWidth, kHeight);
    for (auto _ : state) {
        Round first, last;
        Bitmap held;
        for (int round = 1; round <= kRounds; ++round) {
            held = Bitmap();
            held = clipboard;  // the next capture replaces the held image
            reserveSaveBuffers(kWidth, kHeight);
            Round r;
            r.kept = keptForSavesMiB();
            r.added = addedPeakMiB([&] { save(held); });
            r.inUseAfter = inUse.load();
            if (round == 1) first = r;
            last = r;
        }
        state.counters["held_image_MiB"] = static_cast<double>(clipboard.byteSize()) / kMiB;
        state.counters["first_added_peak_MiB"] = first.added;
        state.counters["added_peak_MiB"] = last.added;
        state.counters["kept_MiB"] = last.kept;
        state.counters["growth_MiB"] = static_cast<double>(last.inUseAfter - first.inUseAfter) / kMiB;
    }
}

void BM_MemoryPng(benchmark::State& state, PictureKind kind)
{
    runRounds(state, kind, [](Bitmap& held) {
        PngImage png;
        png.assign(held);
        NullSink sink;
        png.saveToStream(sink);
    });
}

void BM_MemoryPngToFile(benchmark::State& state)
{
    const std::string path = "/tmp/pixalune-bench-memory-" + std::to_string(::getpid()) + ".png";
    runRounds(state, PictureKind::Screenshot, [&](Bitmap& held) {
        PngImage png;
        png.assign(held);
        png.saveToFile(path);
    });
    std::remove(path.c_str());
}

// The Save command's whole JPEG path: the encoder takes the held image (a shared
// copy), compresses into the stream buffer it keeps, and the stream is written.
void BM_MemoryJpeg(benchmark::State& state, PictureKind kind)
{
    std::size_t streamSize = 0;
    double besideGrowth = 0;  // the most any save added beside its stream buffer's growth
    runRounds(state, kind, [&](Bitmap& held) {
        const std::size_t bufferBefore = keptJpegStream().keptSize();
        const long long before = inUse.load();
        peak.store(before);
        {
            JpegImage jpeg;
            jpeg.setQuality(100);
            jpeg.assign(held);
            NullSink sink;
            jpeg.saveToStream(sink);
            streamSize = jpeg.streamSize();
        }
        const double growth = static_cast<double>(keptJpegStream().keptSize() - bufferBefore) / kMiB;
        besideGrowth = std::max(besideGrowth, static_cast<double>(peak.load() - before) / kMiB - growth);
    });
    state.counters["stream_MiB"] = static_cast<double>(streamSize) / kMiB;
    state.counters["stream_buffer_MiB"] = static_cast<double>(keptJpegStream().keptSize()) / kMiB;
    state.counters["beside_stream_MiB"] = besideGrowth;
}

// The GIF assignment turns the held image itself into 24 bits; its 24-bit form is
// counted with what the writer keeps, as the limit counts it.
void BM_MemoryGif(benchmark::State& state, PictureKind kind)
{
    std::size_t twentyFourBit = 0;
    runRounds(state, kind, [&](Bitmap& held) {
        GifImage gif;
        gif.assign(held);
        NullSink sink;
        gif.saveToStream(sink);
        twentyFourBit = held.byteSize();
    });
    state.counters["own_kept_MiB"] = static_cast<double>(twentyFourBit + keptGifIndices().keptSize()) / kMiB;
    state.counters["limit_MiB"] = static_cast<double>(Bitmap::strideFor(kWidth, PixelFormat::Bgr24) * kHeight +
                                                      static_cast<std::size_t>(kWidth) * kHeight) / kMiB + 1;
}

void BM_MemoryBmpToFile(benchmark::State& state)
{
    const std::string path = "/tmp/pixalune-bench-memory-" + std::to_string(::getpid()) + ".bmp";
    runRounds(state, PictureKind::Screenshot, [&](Bitmap& held) { saveBmpToFile(held, path); });
    std::remove(path.c_str());
}

// Inverting the held image copies it once (the clipboard keeps the capture as taken).
void BM_MemoryInvert(benchmark::State& state)
{
    runRounds(state, PictureKind::Screenshot, [](Bitmap& held) { invertBitmap(held); });
}

}  // namespace

BENCHMARK_CAPTURE(BM_MemoryPng, screenshot, PictureKind::Screenshot)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemoryPng, noise, PictureKind::Noise)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryPngToFile)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemoryJpeg, screenshot, PictureKind::Screenshot)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemoryJpeg, noise, PictureKind::Noise)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemoryGif, screenshot, PictureKind::Screenshot)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemoryGif, noise, PictureKind::Noise)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryBmpToFile)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryInvert)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
