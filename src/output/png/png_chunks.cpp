#include "output/png/png_chunks.h"

#include <cstring>

#include <zlib.h>

#include "output/png/png_image.h"

namespace pixalune {

namespace {

void putBigEndian32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

}  // namespace

void writePngChunk(ByteSink& sink, const char type[4], const std::uint8_t* data, std::size_t size)
{
    std::uint8_t head[8];
    putBigEndian32(head, static_cast<std::uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    // zlib's CRC-32 is the one PNG uses (ISO 3309), and measured faster here than a
    // table-driven one of our own (bench_writers, PngCrc).
    uLong crc = crc32(0, head + 4, 4);
    if (size > 0) crc = crc32_z(crc, data, size);
    std::uint8_t tail[4];
    putBigEndian32(tail, static_cast<std::uint32_t>(crc));
    sink.write(head, sizeof head);
    if (size > 0) sink.write(data, size);
    sink.write(tail, sizeof tail);
}

PngChunk::PngChunk(PngImage& owner, const char* type) : owner_(owner)
{
    std::memcpy(type_, type, 4);
}

void PngChunk::saveToStream(ByteSink& sink)
{
    prepareData();
    writePngChunk(sink, type_, data_.data(), data_.size());
}

// ---- IHDR -------------------------------------------------------------------

void PngChunkIHDR::assignFrom(const Bitmap& bitmap)
{
    const int bpp = bitmap.bitsPerPixel();
    width = static_cast<std::uint32_t>(bitmap.width());
    height = static_cast<std::uint32_t>(bitmap.height());
    bitDepth = static_cast<std::uint8_t>(bpp < 16 ? bpp : 8);
    colorType = bpp < 16 ? 3 : 2;
    compressionMethod = 0;
    filterMethod = 0;
    interlaceMethod = 0;
    source_ = bitmap;
    assigned_ = true;
    palette_.clear();
    if (colorType == 3) {
        palette_ = bitmap.colorTable();
        palette_.resize(std::size_t{1} << bitDepth);  // missing entries are black
    }
}

std::size_t PngChunkIHDR::rowBytes() const
{
    if (colorType == 2) return 3 * static_cast<std::size_t>(width);
    return (static_cast<std::size_t>(width) * bitDepth + 7) / 8;
}

void PngChunkIHDR::encodeRow(int y, std::uint8_t* out) const
{
    const std::uint8_t* in = source_.row(y);
    const std::size_t w = width;
    switch (source_.format()) {
    case PixelFormat::Bgrx32:
        for (std::size_t x = 0; x < w; ++x, in += 4, out += 3) { out[0] = in[2]; out[1] = in[1]; out[2] = in[0]; }
        return;
    case PixelFormat::Bgr24:
        for (std::size_t x = 0; x < w; ++x, in += 3, out += 3) { out[0] = in[2]; out[1] = in[1]; out[2] = in[0]; }
        return;
    case PixelFormat::Rgb565:
        for (std::size_t x = 0; x < w; ++x, in += 2, out += 3) {
            const unsigned v = in[0] | (in[1] << 8);
            out[0] = expand5((v >> 11) & 31); out[1] = expand6((v >> 5) & 63); out[2] = expand5(v & 31);
        }
        return;
    case PixelFormat::Rgb555:
        for (std::size_t x = 0; x < w; ++x, in += 2, out += 3) {
            const unsigned v = in[0] | (in[1] << 8);
            out[0] = expand5((v >> 10) & 31); out[1] = expand5((v >> 5) & 31); out[2] = expand5(v & 31);
        }
        return;
    default: {
        // Indices are packed from the most significant bit, as PNG packs them; the
        // bits after the last pixel are written as zeros.
        const std::size_t n = rowBytes();
        std::memcpy(out, in, n);
        const unsigned usedBits = static_cast<unsigned>((w * bitDepth) % 8);
        if (n > 0 && usedBits != 0) out[n - 1] &= static_cast<std::uint8_t>(0xFF00u >> usedBits);
        return;
    }
    }
}

void PngChunkIHDR::prepareData()
{
    data_.assign(13, 0);
    putBigEndian32(data_.data(), width);
    putBigEndian32(data_.data() + 4, height);
    data_[8] = bitDepth == 2 ? 4 : bitDepth;
    data_[9] = colorType;
    data_[10] = compressionMethod;
    data_[11] = filterMethod;
    data_[12] = interlaceMethod;
}

// ---- PLTE -------------------------------------------------------------------

void PngChunkPLTE::prepareData()
{
    const PngChunkIHDR* header = owner().header();
    data_.assign(3 * count, 0);
    for (std::size_t i = 0; i < count && header && i < header->palette().size(); ++i) {
        data_[3 * i] = header->palette()[i].r;
        data_[3 * i + 1] = header->palette()[i].g;
        data_[3 * i + 2] = header->palette()[i].b;
    }
}

}  // namespace pixalune
