// Memory that saving a 3840 x 2160 capture adds beyond the held image, per writer.
//
// How it is measured: this executable defines malloc, calloc, realloc, free and the
// aligned allocators itself, forwarding to glibc's own entry points, and keeps a
// count of the bytes in use (usable size of each block) and its peak. Every
// allocation in the process goes through them, libjpeg's and zlib's included. Each
// case builds its picture first, then resets the peak to the bytes in use and runs
// the save; "added_peak_MiB" is the peak minus the bytes in use before the save.
// The writers' output goes to a sink that keeps nothing, so the file itself is not
// counted, except where the format object keeps it (the JPEG stream, reported).
//
// Run: build/default/bench/bench_writers_memory
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_pictures.h"
#include "output/bmp_writer.h"
#include "output/invert.h"
#include "output/jpeg_image.h"
#include "output/png/png_object.h"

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
    std::size_t total() const { return total_; }

private:
    std::size_t total_ = 0;
};

constexpr double kMiB = 1024.0 * 1024.0;

// Runs `save` once and reports the bytes it added at its peak.
template <typename F>
double addedPeakMiB(F&& save)
{
    const long long before = inUse.load();
    peak.store(before);
    save();
    return static_cast<double>(peak.load() - before) / kMiB;
}

void report(benchmark::State& state, const Bitmap& held, double added)
{
    state.counters["held_image_MiB"] = static_cast<double>(held.byteSize()) / kMiB;
    state.counters["added_peak_MiB"] = added;
}

void BM_MemoryPng(benchmark::State& state, PictureKind kind)
{
    const Bitmap held = makePicture(kind, 3840, 2160);
    for (auto _ : state) {
        const double added = addedPeakMiB([&] {
            TPNGObject png;
            png.Assign(held);
            NullSink sink;
            png.SaveToStream(sink);
        });
        report(state, held, added);
    }
}

void BM_MemoryPngToFile(benchmark::State& state)
{
    const Bitmap held = makePicture(PictureKind::Screenshot, 3840, 2160);
    const std::string path = "/tmp/pixalune-bench-memory-" + std::to_string(::getpid()) + ".png";
    for (auto _ : state) {
        const double added = addedPeakMiB([&] {
            TPNGObject png;
            png.Assign(held);
            png.SaveToFile(path);
        });
        report(state, held, added);
    }
    std::remove(path.c_str());
}

// The Save command's whole JPEG path, and the compression alone: after the encoder
// has taken its own copy, the peak added by compressing, less the stream it keeps.
void BM_MemoryJpeg(benchmark::State& state, PictureKind kind)
{
    const Bitmap held = makePicture(kind, 3840, 2160);
    for (auto _ : state) {
        std::size_t streamSize = 0;
        const double whole = addedPeakMiB([&] {
            TJPEGImage jpeg;
            jpeg.setQuality(100);
            jpeg.Assign(held);
            NullSink sink;
            jpeg.SaveToStream(sink);
            streamSize = jpeg.streamSize();
        });
        TJPEGImage jpeg;
        jpeg.setQuality(100);
        jpeg.Assign(held);
        const double compression = addedPeakMiB([&] {
            NullSink sink;
            jpeg.SaveToStream(sink);
        });
        report(state, held, whole);
        state.counters["kept_stream_MiB"] = static_cast<double>(streamSize) / kMiB;
        state.counters["own_copy_MiB"] = static_cast<double>(held.byteSize()) / kMiB;
        state.counters["compression_work_MiB"] = compression - static_cast<double>(streamSize) / kMiB;
    }
}

void BM_MemoryBmpToFile(benchmark::State& state)
{
    const Bitmap held = makePicture(PictureKind::Screenshot, 3840, 2160);
    const std::string path = "/tmp/pixalune-bench-memory-" + std::to_string(::getpid()) + ".bmp";
    for (auto _ : state) report(state, held, addedPeakMiB([&] { SaveBmpToFile(held, path); }));
    std::remove(path.c_str());
}

void BM_MemoryInvert(benchmark::State& state)
{
    Bitmap held = makePicture(PictureKind::Screenshot, 3840, 2160);
    for (auto _ : state) report(state, held, addedPeakMiB([&] { InvertBitmap(held); }));
}

}  // namespace

BENCHMARK_CAPTURE(BM_MemoryPng, screenshot, PictureKind::Screenshot)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemoryPng, noise, PictureKind::Noise)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryPngToFile)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemoryJpeg, screenshot, PictureKind::Screenshot)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemoryJpeg, noise, PictureKind::Noise)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryBmpToFile)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryInvert)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
