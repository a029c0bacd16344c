#include "output/png/clipboard_png.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <new>
#include <vector>
#include <zlib.h>

#include "output/png/png_deflate.h"
#include "output/png/png_image.h"

namespace pixalune {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A chunk's length field holds at most 2^31 - 1; a picture's data is cut well below.
constexpr std::size_t kMaxChunkData = std::size_t{1} << 30;

void putU32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// W3C PNG, 5.3 "Chunk layout": length, type, data, CRC of type and data.
void writeChunk(ByteSink& sink, const char type[4], const std::uint8_t* data, std::size_t size)
{
    std::uint8_t head[8];
    putU32(head, static_cast<std::uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    std::uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    crc = libdeflate_crc32(crc, data, size);
    std::uint8_t tail[4];
    putU32(tail, crc);
    const ByteSpan pieces[] = {{head, 8}, {data, size}, {tail, 4}};
    sink.writeGathered(pieces, 3);
}

// W3C PNG, 11.2.2 "IHDR": 8 bits a sample, colour type 2 (red, green, blue), no interlace.
void writeHeader(ByteSink& sink, const Bitmap& bitmap)
{
    std::uint8_t data[13] = {};
    putU32(data, static_cast<std::uint32_t>(bitmap.width()));
    putU32(data + 4, static_cast<std::uint32_t>(bitmap.height()));
    data[8] = 8;
    data[9] = 2;
    writeChunk(sink, "IHDR", data, sizeof data);
}

// Each row as filter type 1 (Sub) over red, green, blue: a screen's flat areas and
// repeated glyphs become runs of zeros.
template <std::size_t BytesPerPixel>
void subFilterRow(const std::uint8_t* in, int width, std::uint8_t* out)
{
    *out++ = 1;
    std::uint8_t r = 0, g = 0, b = 0;
    for (int x = 0; x < width; ++x, in += BytesPerPixel, out += 3) {
        out[0] = static_cast<std::uint8_t>(in[2] - r);
        out[1] = static_cast<std::uint8_t>(in[1] - g);
        out[2] = static_cast<std::uint8_t>(in[0] - b);
        r = in[2];
        g = in[1];
        b = in[0];
    }
}

// A kept vector taken for one paste and given back after it, also when it fails.
class TakenBytes {
public:
    TakenBytes(KeptBytes& kept, std::vector<std::uint8_t>&& bytes) : kept_(kept), bytes_(std::move(bytes)) {}
    ~TakenBytes() { kept_.giveBack(std::move(bytes_)); }
    TakenBytes(const TakenBytes&) = delete;
    TakenBytes& operator=(const TakenBytes&) = delete;
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    KeptBytes& kept_;
    std::vector<std::uint8_t> bytes_;
};

void filterRows(const Bitmap& bitmap, std::uint8_t* rows)
{
    const std::size_t rowSize = 1 + 3 * static_cast<std::size_t>(bitmap.width());
    const bool four = bitmap.format() == PixelFormat::Bgrx32;
    for (int y = 0; y < bitmap.height(); ++y) {
        std::uint8_t* out = rows + rowSize * static_cast<std::size_t>(y);
        if (four) subFilterRow<4>(bitmap.row(y), bitmap.width(), out);
        else subFilterRow<3>(bitmap.row(y), bitmap.width(), out);
    }
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// W3C PNG, 10 "Compression": one zlib stream of all filtered rows, into `out`
// (at least the library's bound for them); its size.
std::size_t compressRows(libdeflate_compressor* compressor, const std::vector<std::uint8_t>& rows,
                         std::vector<std::uint8_t>& out)
{
    const std::size_t size = libdeflate_zlib_compress(compressor, rows.data(), rows.size(), out.data(), out.size());
    // The bound holds any input; no room left means the library itself failed.
    if (size == 0) throw EPNGCompression(Z_BUF_ERROR);
    return size;
}

}  // namespace

void writeClipboardPng(const Bitmap& bitmap, ByteSink& sink, int level)
{
    if (bitmap.empty() || (bitmap.format() != PixelFormat::Bgrx32 && bitmap.format() != PixelFormat::Bgr24)) {
        PngImage png;
        png.assign(bitmap);
        png.saveToStream(sink);
        return;
    }
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(level));
    if (!compressor) throw std::bad_alloc();
    const std::size_t rowSize = 1 + 3 * static_cast<std::size_t>(bitmap.width());
    const std::size_t rowBytes = rowSize * static_cast<std::size_t>(bitmap.height());
    TakenBytes rows(keptClipboardPngRows(), keptClipboardPngRows().take(rowBytes));
    filterRows(bitmap, rows.bytes().data());
    TakenBytes stream(keptClipboardPngStream(),
                      keptClipboardPngStream().takeAtLeast(libdeflate_zlib_compress_bound(compressor.get(), rowBytes)));
    const std::size_t size = compressRows(compressor.get(), rows.bytes(), stream.bytes());
    sink.write(kSignature, sizeof kSignature);
    writeHeader(sink, bitmap);
    for (std::size_t at = 0; at < size; at += kMaxChunkData)
        writeChunk(sink, "IDAT", stream.bytes().data() + at, std::min(kMaxChunkData, size - at));
    writeChunk(sink, "IEND", nullptr, 0);
}

}  // namespace pixalune
