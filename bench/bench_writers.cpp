// Speed of the writers, the inversion and the PNG chunk checksum, each against a
// reference doing the same work on the same pixels with the same settings, timed in
// alternation inside one benchmark (bench_compare.h). Every buffer either side
// writes into is made once, before the timed loop: ours writes into a sink reserved
// once, the references into buffers they keep. Where both make the same bytes the
// "same_output" counter says whether they did (1) or not (0).
//
// Run: build/default/bench/bench_writers [--benchmark_filter=Png]
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QImage>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "bench_compare.h"
#include "bench_references.h"
#include "output/bmp_writer.h"
#include "output/file_writer.h"
#include "output/gif/gif_image.h"
#include "output/invert.h"
#include "output/jpeg_image.h"
#include "output/png/png_chunks.h"
#include "output/png/clipboard_png.h"
#include "output/png/png_image.h"

using namespace pixalune;
using namespace pixalune::bench;

namespace {

std::uint32_t bigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// ---- PNG against the Sub filter by hand and one level-7 deflate (bench_references.h) ----

// The zlib stream of a PNG file: its IDAT chunks' data put back together.
std::vector<std::uint8_t> idatStream(const std::vector<std::uint8_t>& file)
{
    std::vector<std::uint8_t> out;
    for (std::size_t pos = 8; pos + 12 <= file.size();) {
        const std::size_t length = bigEndian32(&file[pos]);
        if (std::memcmp(&file[pos + 4], "IDAT", 4) == 0)
            out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(pos + 8),
                       file.begin() + static_cast<std::ptrdiff_t>(pos + 8 + length));
        pos += 12 + length;
    }
    return out;
}

void BM_Png(benchmark::State& state, PictureKind kind)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const Bitmap& b = cachedPicture(kind, w, h);
    PngReference reference(b);
    ReservedSink sink(worstFileSize(w, h));
    compare(
        state, [&] { reference.run(); },
        [&] {
            sink.rewind();
            PngImage png;
            png.assign(b);
            png.saveToStream(sink);
        });
    state.counters["file_MB"] = static_cast<double>(sink.size()) / 1e6;
    state.counters["same_output"] = idatStream(sink.bytes()) == reference.stream() ? 1 : 0;
}

// ---- The clipboard's PNG against the saved file's (what a paste received before):
// the same picture, each into a sink reserved once; the pasted pixels checked equal
// by libpng, and the size compared ----

std::vector<std::uint8_t> decodedRgb(const std::uint8_t* file, std::size_t size)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file, size)) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    return rgb;
}

void BM_ClipboardPng(benchmark::State& state, PictureKind kind)
{
    const int level = static_cast<int>(state.range(0));
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    const Bitmap& b = cachedPicture(kind, w, h);
    ReservedSink savedSink(worstFileSize(w, h)), sink(worstFileSize(w, h));
    compare(
        state,
        [&] {
            savedSink.rewind();
            PngImage png;
            png.assign(b);
            png.saveToStream(savedSink);
        },
        [&] {
            sink.rewind();
            writeClipboardPng(b, sink, level);
        });
    state.counters["file_MB"] = static_cast<double>(sink.size()) / 1e6;
    state.counters["size_ratio"] = static_cast<double>(sink.size()) / static_cast<double>(savedSink.size());
    const std::vector<std::uint8_t> pasted = decodedRgb(sink.data(), sink.size());
    state.counters["same_output"] = !pasted.empty() && pasted == decodedRgb(savedSink.data(), savedSink.size()) ? 1 : 0;
}

// ---- PNG chunk checksum: zlib's crc32(), which the writer uses, against a
// table-driven CRC-32 folding eight bytes per step (the hand-written one it replaced) ----

class SlicingBy8Crc {
public:
    SlicingBy8Crc()
    {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table_[0][n] = c;
        }
        for (std::uint32_t n = 0; n < 256; ++n)
            for (int t = 1; t < 8; ++t) table_[t][n] = table_[0][table_[t - 1][n] & 0xFF] ^ (table_[t - 1][n] >> 8);
    }

    std::uint32_t operator()(const std::uint8_t* data, std::size_t size) const
    {
        const auto& t = table_;
        std::uint32_t crc = 0xFFFFFFFFu;
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            const std::uint32_t lo = crc ^ (data[i] | (data[i + 1] << 8) | (data[i + 2] << 16) |
                                            (static_cast<std::uint32_t>(data[i + 3]) << 24));
            crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
                  t[3][data[i + 4]] ^ t[2][data[i + 5]] ^ t[1][data[i + 6]] ^ t[0][data[i + 7]];
        }
        for (; i < size; ++i) crc = t[0][(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
        return crc ^ 0xFFFFFFFFu;
    }

private:
    std::array<std::array<std::uint32_t, 256>, 8> table_{};
};

// A screen's worth of full-size IDAT chunks (type and 65,535 bytes of compressed-looking data).
void BM_PngCrc(benchmark::State& state)
{
    constexpr std::size_t kChunk = 4 + PngImage::kMinIdatSize;
    const std::size_t chunks = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> data(kChunk * chunks);
    PictureRandom rnd(99);
    for (auto& v : data) v = static_cast<std::uint8_t>(rnd.next() >> 11);
    const SlicingBy8Crc slicing;
    std::uint32_t ourSum = 0, refSum = 0;
    compare(
        state,
        [&] {
            refSum = 0;
            for (std::size_t i = 0; i < chunks; ++i) refSum ^= slicing(data.data() + i * kChunk, kChunk);
            benchmark::DoNotOptimize(refSum);
        },
        [&] {
            ourSum = 0;
            for (std::size_t i = 0; i < chunks; ++i)
                ourSum ^= static_cast<std::uint32_t>(crc32_z(0, data.data() + i * kChunk, kChunk));
            benchmark::DoNotOptimize(ourSum);
        });
    state.counters["same_output"] = ourSum == refSum ? 1 : 0;
}

// ---- JPEG against libjpeg on the same 32-bit pixels (bench_references.h) ----

// Our encoder as the Save command drives it. With `countAssign` false the encoder's
// taking of the image is done outside the timed part.
void BM_Jpeg(benchmark::State& state, PictureKind kind, int quality, bool countAssign)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const Bitmap& b = cachedPicture(kind, w, h);
    JpegReference reference(b, quality);
    ReservedSink sink(worstFileSize(w, h));
    std::unique_ptr<JpegImage> prepared;
    compare(
        state, [&] { reference.run(); },
        [&] {
            sink.rewind();
            if (countAssign) {
                JpegImage jpeg;
                jpeg.setQuality(quality);
                jpeg.assign(b);
                jpeg.saveToStream(sink);
            } else {
                prepared->saveToStream(sink);
            }
        },
        [&] {
            if (countAssign) return;
            prepared.reset();  // the previous save's object goes, as it does after each save
            prepared = std::make_unique<JpegImage>();
            prepared->setQuality(quality);
            prepared->assign(b);
        });
    state.counters["file_MB"] = static_cast<double>(sink.size()) / 1e6;
    state.counters["same_output"] = sink.bytes() == reference.stream() ? 1 : 0;
}

// ---- GIF against the web mapping by table and giflib's LZW coder (bench_references.h) ----

// Each save takes the capture as the program holds it (its pixels shared with the
// clipboard's copy), and turns it into 24 bits as the GIF assignment must.
void BM_Gif(benchmark::State& state, PictureKind kind)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const Bitmap& capture = cachedPicture(kind, w, h);
    GifReference reference(capture);
    ReservedSink sink(worstFileSize(w, h));
    Bitmap held;
    compare(
        state, [&] { reference.run(); },
        [&] {
            sink.rewind();
            GifImage gif;
            gif.assign(held);
            gif.saveToStream(sink);
        },
        [&] {
            held = Bitmap();  // the previous save's 24-bit picture goes, as the next capture replaces it
            held = capture;
        });
    state.counters["file_MB"] = static_cast<double>(sink.size()) / 1e6;
    state.counters["same_output"] = sink.bytes() == reference.bytes() ? 1 : 0;
}

// ---- BMP: the same file bytes, written by the reference with one gathered write of
// the header and the pixel rows already in file order ----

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
    std::vector<std::uint8_t> contents() const
    {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(::lseek(fd_, 0, SEEK_END)));
        if (::pread(fd_, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size())) std::abort();
        return out;
    }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

void writeAllOf(int fd, const std::vector<std::uint8_t>& header, const std::uint8_t* pixels, std::size_t size)
{
    iovec pieces[2] = {{const_cast<std::uint8_t*>(header.data()), header.size()}, {const_cast<std::uint8_t*>(pixels), size}};
    if (::writev(fd, pieces, 2) != static_cast<ssize_t>(header.size() + size)) std::abort();
}

// The header, as our writer makes it (54 bytes: its cost is nothing beside the rows).
std::vector<std::uint8_t> bmpHeaderOf(const Bitmap& b)
{
    Bitmap one(b.width(), 1, b.format());
    MemorySink sink;
    writeBmp(one, sink);
    std::vector<std::uint8_t> header(sink.bytes().begin(), sink.bytes().begin() + 54);
    const std::uint32_t imageSize = static_cast<std::uint32_t>(b.stride() * static_cast<std::size_t>(b.height()));
    const std::uint32_t fields[][2] = {{2, 54 + imageSize}, {22, static_cast<std::uint32_t>(b.height())}, {34, imageSize}};
    for (const auto& f : fields)
        for (int i = 0; i < 4; ++i) header[f[0] + i] = static_cast<std::uint8_t>(f[1] >> (8 * i));
    return header;
}

// 32 and 24 bits: the rows go out as they are stored; the reference writes a
// bottom-up copy of them made before the timed loop.
// 16 bits: the reference is a plain loop turning each 5-6-5 pixel into 5-5-5, rows
// bottom-up, into a buffer it keeps, then the same gathered write.
// A 32-bit capture whose fourth bytes are as the screen left them: the reference is
// a plain loop clearing them, rows bottom-up, into a buffer it keeps, then the write.
void BM_Bmp(benchmark::State& state, PixelFormat format, bool capture)
{
    const Bitmap& cached = cachedPicture(PictureKind::Screenshot, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), format);
    Bitmap b = cached;
    if (capture) {
        // What a screen may leave there; the file must hold zeros all the same.
        std::uint8_t* p = b.mutableData();
        for (std::size_t i = 3; i < b.byteSize(); i += 4) p[i] = static_cast<std::uint8_t>(i >> 2);
        b.setForeignBitsWithoutColour(true);
    }
    const std::vector<std::uint8_t> header = bmpHeaderOf(b);
    const std::size_t stride = b.stride();
    std::vector<std::uint8_t> fileRows(stride * static_cast<std::size_t>(b.height()));
    const bool convert = format == PixelFormat::Rgb565 || capture;
    auto fillFileRows = [&] {
        for (int y = b.height() - 1, out = 0; y >= 0; --y, ++out) {
            std::uint8_t* d = fileRows.data() + static_cast<std::size_t>(out) * stride;
            const std::uint8_t* s = b.row(y);
            if (!convert) {
                std::memcpy(d, s, stride);
                continue;
            }
            if (capture) {
                for (int x = 0; x < b.width(); ++x) {
                    d[4 * x] = s[4 * x];
                    d[4 * x + 1] = s[4 * x + 1];
                    d[4 * x + 2] = s[4 * x + 2];
                    d[4 * x + 3] = 0;
                }
                continue;
            }
            for (int x = 0; x < b.width(); ++x) {
                const unsigned v = s[2 * x] | (s[2 * x + 1] << 8);
                const unsigned v555 = ((v >> 1) & 0x7FE0u) | (v & 0x1Fu);
                d[2 * x] = static_cast<std::uint8_t>(v555);
                d[2 * x + 1] = static_cast<std::uint8_t>(v555 >> 8);
            }
        }
    };
    fillFileRows();
    ScratchFile refFile, ourFile;
    compare(
        state,
        [&] {
            if (convert) fillFileRows();
            writeAllOf(refFile.rewound(), header, fileRows.data(), fileRows.size());
        },
        [&] {
            FileSink sink(ourFile.rewound());
            writeBmp(b, sink);
            sink.flush();
        });
    state.counters["same_output"] = ourFile.contents() == refFile.contents() ? 1 : 0;
}

// The whole save into a file (temporary file, fsync, rename) against open, one
// gathered write of the same bytes, fsync and close.
void BM_BmpFile(benchmark::State& state)
{
    const Bitmap& b = cachedPicture(PictureKind::Screenshot, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::vector<std::uint8_t> header = bmpHeaderOf(b);
    std::vector<std::uint8_t> fileRows;
    for (int y = b.height() - 1; y >= 0; --y) fileRows.insert(fileRows.end(), b.row(y), b.row(y) + b.stride());
    ScratchFile file;
    const std::string target = file.path() + ".bmp";
    compare(
        state,
        [&] {
            const int fd = ::open(file.path().c_str(), O_WRONLY | O_TRUNC);
            writeAllOf(fd, header, fileRows.data(), fileRows.size());
            ::fsync(fd);
            ::close(fd);
        },
        [&] { saveBmpToFile(b, target); });
    ::unlink(target.c_str());
}

// ---- Inversion: against a loop inverting 64-bit words of a buffer of the same size,
// compiled at -O3 like every reference here (ours is too, whatever the build type's
// level); and against Qt's QImage::invertPixels ----

void BM_Invert(benchmark::State& state)
{
    Bitmap b = cachedPicture(PictureKind::Screenshot, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    b.mutableData();  // its own pixels, inverted in place like the held image
    std::vector<std::uint64_t> words((b.byteSize() + 7) / 8);
    std::memcpy(words.data(), b.data(), b.byteSize());
    compare(
        state,
        [&] {
            for (auto& v : words) v = ~v;
            benchmark::DoNotOptimize(words.data());
        },
        [&] { invertBitmap(b); });
}

void BM_InvertQImage(benchmark::State& state)
{
    Bitmap b = cachedPicture(PictureKind::Screenshot, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    b.mutableData();
    QImage image(b.width(), b.height(), QImage::Format_RGB32);
    for (int y = 0; y < b.height(); ++y) std::memcpy(image.scanLine(y), b.row(y), b.stride());
    compare(
        state,
        [&] {
            image.invertPixels();
            benchmark::DoNotOptimize(image.constBits());
        },
        [&] { invertBitmap(b); });
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Args({1920, 1080})->Args({3840, 2160})->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Png, screenshot, PictureKind::Screenshot)->Apply(sizes)->Iterations(6);
BENCHMARK_CAPTURE(BM_Png, noise, PictureKind::Noise)->Apply(sizes)->Iterations(4);
BENCHMARK_CAPTURE(BM_Png, flat, PictureKind::Flat)->Apply(sizes)->Iterations(6);
// The clipboard's level (kClipboardPngLevel) among its neighbours, for the choice by time and size.
BENCHMARK_CAPTURE(BM_ClipboardPng, screenshot, PictureKind::Screenshot)
    ->ArgsProduct({{1, 2, 4, 6}, {1920}, {1080}})->ArgsProduct({{1, 2, 4, 6}, {3840}, {2160}})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_CAPTURE(BM_ClipboardPng, noise, PictureKind::Noise)->Args({kClipboardPngLevel, 3840, 2160})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_PngCrc)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_Jpeg, screenshot_q100, PictureKind::Screenshot, 100, false)->Apply(sizes)->Iterations(8);
BENCHMARK_CAPTURE(BM_Jpeg, screenshot_q100_with_assign, PictureKind::Screenshot, 100, true)->Apply(sizes)->Iterations(8);
BENCHMARK_CAPTURE(BM_Jpeg, screenshot_q75, PictureKind::Screenshot, 75, false)->Apply(sizes)->Iterations(8);
BENCHMARK_CAPTURE(BM_Jpeg, noise_q100, PictureKind::Noise, 100, false)->Apply(sizes)->Iterations(6);
BENCHMARK_CAPTURE(BM_Jpeg, flat_q100, PictureKind::Flat, 100, false)->Apply(sizes)->Iterations(8);
BENCHMARK_CAPTURE(BM_Gif, screenshot, PictureKind::Screenshot)->Apply(sizes)->Iterations(8);
BENCHMARK_CAPTURE(BM_Gif, noise, PictureKind::Noise)->Apply(sizes)->Iterations(6);
BENCHMARK_CAPTURE(BM_Gif, flat, PictureKind::Flat)->Apply(sizes)->Iterations(8);
BENCHMARK_CAPTURE(BM_Bmp, bgrx32, PixelFormat::Bgrx32, false)->Apply(sizes)->Iterations(16);
BENCHMARK_CAPTURE(BM_Bmp, bgrx32_capture, PixelFormat::Bgrx32, true)->Apply(sizes)->Iterations(16);
BENCHMARK_CAPTURE(BM_Bmp, bgr24, PixelFormat::Bgr24, false)->Apply(sizes)->Iterations(16);
BENCHMARK_CAPTURE(BM_Bmp, rgb565, PixelFormat::Rgb565, false)->Apply(sizes)->Iterations(16);
BENCHMARK(BM_BmpFile)->Apply(sizes)->Iterations(8);
BENCHMARK(BM_Invert)->Apply(sizes)->Iterations(16);
BENCHMARK(BM_InvertQImage)->Apply(sizes)->Iterations(16);

BENCHMARK_MAIN();
