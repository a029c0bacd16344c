// Speed of the BMP, JPEG and PNG writers, each against a reference doing the bare
// work on the same pixels with the same settings. Ours and the reference run
// alternately inside one benchmark so that both see the same machine load; the
// figure to read is the "ratio" counter (our thread CPU time / the reference's,
// medians over the iterations); "ratio_wall" is the same with wall-clock time.
//
// Run: build/default/bench/bench_writers [--benchmark_filter=Png]
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "bench_pictures.h"
#include "output/bmp_writer.h"
#include "output/file_writer.h"
#include "output/invert.h"
#include "output/jpeg_image.h"
#include "output/png/png_object.h"

using namespace pixalune;
using namespace pixalune::bench;

namespace {

// Counts what a writer produces and keeps nothing.
class NullSink : public ByteSink {
public:
    void write(const void* data, std::size_t size) override
    {
        if (size) last_ = static_cast<const std::uint8_t*>(data)[size - 1];
        total_ += size;
    }
    std::size_t total() const { return total_; }

private:
    std::size_t total_ = 0;
    std::uint8_t last_ = 0;
};

const Bitmap& picture(PictureKind kind, int w, int h, PixelFormat format = PixelFormat::Bgrx32)
{
    static std::map<std::tuple<int, int, int, int>, Bitmap> cache;
    auto key = std::make_tuple(static_cast<int>(kind), w, h, static_cast<int>(format));
    auto it = cache.find(key);
    if (it == cache.end()) {
        const bool direct = format == PixelFormat::Bgrx32 || format == PixelFormat::Bgr24;
        Bitmap b = makePicture(kind, w, h, direct ? format : PixelFormat::Bgrx32);
        if (!direct) b.convertTo(format);
        it = cache.emplace(key, std::move(b)).first;
    }
    return it->second;
}

struct Timing {
    double wall = 0, cpu = 0;
};

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Wall time, and this thread's CPU time: the machine is shared, and CPU time is
// what other processes' load disturbs least.
Timing timed(const std::function<void()>& f)
{
    const double c0 = threadCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return {wall, threadCpuSeconds() - c0};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs reference and ours alternately; the benchmark's time is ours. `setup`, when
// given, runs untimed before each run of ours.
void compare(benchmark::State& state, const std::function<void()>& reference, const std::function<void()>& ours,
             const std::function<void()>& setup = nullptr)
{
    std::vector<double> refCpu, ourCpu, refWall, ourWall;
    for (auto _ : state) {
        const Timing r = timed(reference);
        if (setup) setup();
        const Timing o = timed(ours);
        refCpu.push_back(r.cpu);
        refWall.push_back(r.wall);
        ourCpu.push_back(o.cpu);
        ourWall.push_back(o.wall);
        state.SetIterationTime(o.cpu);
    }
    const double ref = median(refCpu), our = median(ourCpu);
    state.counters["ref_cpu_ms"] = ref * 1e3;
    state.counters["ours_cpu_ms"] = our * 1e3;
    state.counters["ratio"] = ref > 0 ? our / ref : 0;
    const double refW = median(refWall), ourW = median(ourWall);
    state.counters["ratio_wall"] = refW > 0 ? ourW / refW : 0;
}

// ---- PNG: the Sub filter by hand, then one level-7 deflate of all filtered rows ----

std::size_t referencePng(const Bitmap& b)
{
    const std::size_t rowLen = 3 * static_cast<std::size_t>(b.width());
    std::vector<std::uint8_t> filtered((rowLen + 1) * static_cast<std::size_t>(b.height()));
    std::uint8_t* o = filtered.data();
    for (int y = 0; y < b.height(); ++y) {
        const std::uint8_t* s = b.row(y);
        *o++ = 1;
        std::uint8_t pr = 0, pg = 0, pb = 0;
        for (int x = 0; x < b.width(); ++x, s += 4, o += 3) {
            o[0] = static_cast<std::uint8_t>(s[2] - pr);
            o[1] = static_cast<std::uint8_t>(s[1] - pg);
            o[2] = static_cast<std::uint8_t>(s[0] - pb);
            pr = s[2]; pg = s[1]; pb = s[0];
        }
    }
    z_stream z{};
    deflateInit(&z, 7);
    std::vector<std::uint8_t> out(deflateBound(&z, filtered.size()));
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
    const std::size_t size = z.total_out;
    deflateEnd(&z);
    return size;
}

void BM_Png(benchmark::State& state, PictureKind kind)
{
    const Bitmap& b = picture(kind, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::size_t refSize = 0, ourSize = 0;
    compare(
        state, [&] { refSize = referencePng(b); },
        [&] {
            TPNGObject png;
            png.Assign(b);
            NullSink sink;
            png.SaveToStream(sink);
            ourSize = sink.total();
        });
    state.counters["file_MB"] = static_cast<double>(ourSize) / 1e6;
    state.counters["ref_zlib_MB"] = static_cast<double>(refSize) / 1e6;
}

// ---- JPEG: libjpeg compressing the same 32-bit pixels directly, blue first ----

struct BenchJpegError {
    jpeg_error_mgr pub;
    std::jmp_buf landing;
};

std::size_t referenceJpeg(const Bitmap& b, int quality)
{
    jpeg_compress_struct cinfo;
    BenchJpegError err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<BenchJpegError*>(c->err)->landing, 1); };
    if (setjmp(err.landing)) std::abort();
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(b.width());
    cinfo.image_height = static_cast<JDIMENSION>(b.height());
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPROW rows[16];
    while (cinfo.next_scanline < cinfo.image_height) {
        int n = 0;
        for (; n < 16 && cinfo.next_scanline + n < cinfo.image_height; ++n)
            rows[n] = const_cast<JSAMPROW>(b.row(static_cast<int>(cinfo.next_scanline) + n));
        jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return size;
}

// Our encoder as the Save command drives it. With `countAssign` false the encoder's
// own copy of the image is made outside the timed part.
void BM_Jpeg(benchmark::State& state, PictureKind kind, int quality, bool countAssign)
{
    const Bitmap& b = picture(kind, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::size_t ourSize = 0;
    std::unique_ptr<TJPEGImage> prepared;
    compare(
        state, [&] { referenceJpeg(b, quality); },
        [&] {
            NullSink sink;
            if (countAssign) {
                TJPEGImage jpeg;
                jpeg.setQuality(quality);
                jpeg.Assign(b);
                jpeg.SaveToStream(sink);
            } else {
                prepared->SaveToStream(sink);
            }
            ourSize = sink.total();
        },
        [&] {
            if (countAssign) return;
            prepared = std::make_unique<TJPEGImage>();  // untimed: the copy the object keeps
            prepared->setQuality(quality);
            prepared->Assign(b);
        });
    state.counters["file_MB"] = static_cast<double>(ourSize) / 1e6;
}

// ---- BMP: one write() of the same pixel bytes into a file ----

class ScratchFile {
public:
    ScratchFile()
    {
        char name[] = "/tmp/pixalune-bench-XXXXXX";
        fd_ = mkstemp(name);
        path_ = name;
    }
    ~ScratchFile()
    {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    int rewound() const
    {
        if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) std::abort();
        return fd_;
    }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

void BM_Bmp(benchmark::State& state, PixelFormat format)
{
    const Bitmap& b = picture(PictureKind::Screenshot, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), format);
    ScratchFile file;
    compare(
        state,
        [&] {
            const int fd = file.rewound();
            if (::write(fd, b.data(), b.byteSize()) != static_cast<ssize_t>(b.byteSize())) std::abort();
        },
        [&] {
            FileSink sink(file.rewound());
            WriteBmp(b, sink);
            sink.flush();
        });
}

// The whole save into a file (temporary file, fsync, rename) against
// open + one write + fsync + close of the same pixel bytes.
void BM_BmpFile(benchmark::State& state)
{
    const Bitmap& b = picture(PictureKind::Screenshot, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    ScratchFile file;
    const std::string target = file.path() + ".bmp";
    compare(
        state,
        [&] {
            const int fd = ::open(file.path().c_str(), O_WRONLY | O_TRUNC);
            if (::write(fd, b.data(), b.byteSize()) != static_cast<ssize_t>(b.byteSize())) std::abort();
            ::fsync(fd);
            ::close(fd);
        },
        [&] { SaveBmpToFile(b, target); });
    ::unlink(target.c_str());
}

// ---- Inversion: against a plain byte loop over the same buffer ----

void BM_Invert(benchmark::State& state)
{
    Bitmap b = picture(PictureKind::Screenshot, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<std::uint8_t> copy(b.data(), b.data() + b.byteSize());
    compare(
        state,
        [&] {
            for (auto& v : copy) v = static_cast<std::uint8_t>(~v);
            benchmark::DoNotOptimize(copy.data());
        },
        [&] { InvertBitmap(b); });
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Args({1920, 1080})->Args({3840, 2160})->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Png, screenshot, PictureKind::Screenshot)->Apply(sizes)->Iterations(5);
BENCHMARK_CAPTURE(BM_Png, noise, PictureKind::Noise)->Apply(sizes)->Iterations(3);
BENCHMARK_CAPTURE(BM_Png, flat, PictureKind::Flat)->Apply(sizes)->Iterations(5);
BENCHMARK_CAPTURE(BM_Jpeg, screenshot_q100, PictureKind::Screenshot, 100, false)->Apply(sizes)->Iterations(7);
BENCHMARK_CAPTURE(BM_Jpeg, screenshot_q100_with_assign, PictureKind::Screenshot, 100, true)->Apply(sizes)->Iterations(7);
BENCHMARK_CAPTURE(BM_Jpeg, screenshot_q75, PictureKind::Screenshot, 75, false)->Apply(sizes)->Iterations(7);
BENCHMARK_CAPTURE(BM_Jpeg, noise_q100, PictureKind::Noise, 100, false)->Apply(sizes)->Iterations(5);
BENCHMARK_CAPTURE(BM_Jpeg, flat_q100, PictureKind::Flat, 100, false)->Apply(sizes)->Iterations(7);
BENCHMARK_CAPTURE(BM_Bmp, bgrx32, PixelFormat::Bgrx32)->Apply(sizes)->Iterations(15);
BENCHMARK_CAPTURE(BM_Bmp, bgr24, PixelFormat::Bgr24)->Apply(sizes)->Iterations(15);
BENCHMARK_CAPTURE(BM_Bmp, rgb565, PixelFormat::Rgb565)->Apply(sizes)->Iterations(15);
BENCHMARK(BM_BmpFile)->Apply(sizes)->Iterations(7);
BENCHMARK(BM_Invert)->Apply(sizes)->Iterations(15);

BENCHMARK_MAIN();
