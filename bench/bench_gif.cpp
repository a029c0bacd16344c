// GIF save of a held capture (web-palette assignment, then the file to memory) against
// a reference measured in the same run on the same pixels: the web mapping through a
// table plus giflib's own LZW coder (EGifPutLine) writing to memory.
//
//   cmake --build --preset default --target bench_gif && build/default/bench/bench_gif
//
// After the timings a table gives the ratio ours / reference per picture (median CPU
// time of five repetitions, which a busy machine disturbs less than wall time), and
// the memory the save adds to the held image (peak of the program's own allocations).
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "bench_pictures.h"
#include "output/byte_sink.h"
#include "output/gif/gif_image.h"

// Peak tracking of every allocation made through operator new.
namespace {
std::atomic<long long> g_current{0};
std::atomic<long long> g_peak{0};

void noteAllocation(void* p)
{
    if (!p) return;
    const long long now = g_current += static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {}
}
}  // namespace

void* operator new(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    noteAllocation(p);
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept
{
    if (!p) return;
    g_current -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace pixalune;
using bench::PictureKind;

struct Case {
    PictureKind kind;
    int width;
    int height;
};

const Case kCases[] = {
    {PictureKind::Screenshot, 1920, 1080},
    {PictureKind::Screenshot, 3840, 2160},
    {PictureKind::Noise, 3840, 2160},
    {PictureKind::Flat, 3840, 2160},
};

std::string caseName(const Case& c)
{
    return std::string(bench::pictureName(c.kind)) + "/" + std::to_string(c.width) + "x" + std::to_string(c.height);
}

const Bitmap& picture(const Case& c)
{
    static std::map<std::string, Bitmap> cache;
    auto it = cache.find(caseName(c));
    if (it == cache.end()) it = cache.emplace(caseName(c), bench::makePicture(c.kind, c.width, c.height)).first;
    return it->second;
}

// Counts the bytes and keeps none, so that memory figures show the writer alone.
class CountingSink : public ByteSink {
public:
    void write(const void*, std::size_t size) override { count += size; }
    std::size_t count = 0;
};

std::size_t saveOurs(Bitmap& held, ByteSink& sink)
{
    TGIFImage image;
    image.Assign(held);
    image.SaveToStream(sink);
    return image.Images()[0].Data().size();
}

// The reference: level tables, one row of indices at a time, giflib's coder.
struct WebTables {
    std::uint8_t red[256], green[256], blue[256];
    WebTables()
    {
        for (int v = 0; v < 256; ++v) {
            const int level = (v + 3) / 51;
            red[v] = static_cast<std::uint8_t>(36 * level);
            green[v] = static_cast<std::uint8_t>(6 * level);
            blue[v] = static_cast<std::uint8_t>(level);
        }
    }
};

int appendOutput(GifFileType* gif, const GifByteType* data, int size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

std::size_t saveReference(const Bitmap& held, std::vector<std::uint8_t>& out)
{
    static const WebTables tables;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendOutput, &error);
    if (!gif) std::abort();
    GifColorType colours[256] = {};
    for (int i = 0; i < 216; ++i)
        colours[i] = {static_cast<GifByteType>(51 * (i / 36)), static_cast<GifByteType>(51 * (i / 6 % 6)),
                      static_cast<GifByteType>(51 * (i % 6))};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifSetGifVersion(gif, false);
    if (EGifPutScreenDesc(gif, held.width(), held.height(), 8, 0, nullptr) != GIF_OK ||
        EGifPutImageDesc(gif, 0, 0, held.width(), held.height(), false, map) != GIF_OK)
        std::abort();
    std::vector<GifPixelType> line(static_cast<std::size_t>(held.width()));
    for (int y = 0; y < held.height(); ++y) {
        const std::uint8_t* p = held.row(y);
        for (int x = 0; x < held.width(); ++x, p += 4)
            line[static_cast<std::size_t>(x)] =
                static_cast<GifPixelType>(tables.red[p[2]] + tables.green[p[1]] + tables.blue[p[0]]);
        if (EGifPutLine(gif, line.data(), held.width()) != GIF_OK) std::abort();
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK) std::abort();
    return out.size();
}

void BM_GifSave(benchmark::State& state, Case c)
{
    const Bitmap& source = picture(c);
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap held = source;  // each save converts its own copy of the capture
        MemorySink sink;
        state.ResumeTiming();
        saveOurs(held, sink);
        bytes = sink.bytes().size();
        state.PauseTiming();
        held = Bitmap();
        state.ResumeTiming();
    }
    state.counters["gif_bytes"] = static_cast<double>(bytes);
}

void BM_GifReference(benchmark::State& state, Case c)
{
    const Bitmap& source = picture(c);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> out;
        bytes = saveReference(source, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["gif_bytes"] = static_cast<double>(bytes);
}

// Collects the mean time of each run for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                times[run.run_name.function_name] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

long long addedMemory(const Case& c)
{
    Bitmap held = picture(c);
    CountingSink sink;
    const long long before = g_current.load();
    g_peak = before;
    saveOurs(held, sink);
    return g_peak.load() - before;
}

}  // namespace

int main(int argc, char** argv)
{
    for (const Case& c : kCases) {
        picture(c);
        benchmark::RegisterBenchmark(("GifSave/" + caseName(c)).c_str(), BM_GifSave, c)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("GifReference/" + caseName(c)).c_str(), BM_GifReference, c)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-24s %12s %12s %7s %12s %12s\n", "picture", "ours cpu ms", "ref cpu ms", "ratio", "added MiB",
                "limit MiB");
    for (const Case& c : kCases) {
        const std::string name = caseName(c);
        const auto ours = reporter.times.find("GifSave/" + name);
        const auto ref = reporter.times.find("GifReference/" + name);
        if (ours == reporter.times.end() || ref == reporter.times.end()) continue;
        const double pixels = static_cast<double>(c.width) * c.height;
        const double limit = static_cast<double>(Bitmap::strideFor(c.width, PixelFormat::Bgr24)) * c.height + pixels +
                             1024.0 * 1024.0;
        std::printf("%-24s %12.2f %12.2f %7.3f %12.2f %12.2f\n", name.c_str(), ours->second, ref->second,
                    ours->second / ref->second, static_cast<double>(addedMemory(c)) / 1048576.0,
                    limit / 1048576.0);
    }
    return 0;
}
