#include "output/bmp_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "output/file_writer.h"

namespace pixalune {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
// Rows are gathered into blocks of about this size before each write.
constexpr std::size_t kBlockSize = 256 * 1024;

void putU16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void putU32(std::uint8_t* p, std::uint32_t v)
{
    putU16(p, v);
    putU16(p + 2, v >> 16);
}

std::size_t colourCount(const Bitmap& bitmap)
{
    return bitmap.bitsPerPixel() <= 8 ? std::size_t{1} << bitmap.bitsPerPixel() : 0;
}

// BITMAPFILEHEADER followed by BITMAPINFOHEADER.
void writeHeaders(const Bitmap& bitmap, ByteSink& sink)
{
    const std::size_t headerSize = kInfoHeaderSize + 4 * colourCount(bitmap);
    const std::size_t imageSize = bitmap.stride() * static_cast<std::size_t>(bitmap.height());
    std::uint8_t h[kFileHeaderSize + kInfoHeaderSize] = {};
    h[0] = 'B';
    h[1] = 'M';
    putU32(h + 2, static_cast<std::uint32_t>(kFileHeaderSize + headerSize + imageSize));
    putU32(h + 10, static_cast<std::uint32_t>(kFileHeaderSize + headerSize));
    putU32(h + 14, kInfoHeaderSize);
    putU32(h + 18, static_cast<std::uint32_t>(bitmap.width()));
    putU32(h + 22, static_cast<std::uint32_t>(bitmap.height()));
    putU16(h + 26, 1);
    putU16(h + 28, static_cast<std::uint32_t>(bitmap.bitsPerPixel()));
    // compression 0, resolutions 0, important colours 0: already zero
    putU32(h + 34, static_cast<std::uint32_t>(imageSize));
    putU32(h + 46, static_cast<std::uint32_t>(colourCount(bitmap)));
    sink.write(h, sizeof h);
}

// RGBQUAD entries: blue, green, red, 0; missing entries are black.
void writeColourTable(const Bitmap& bitmap, ByteSink& sink)
{
    const std::size_t count = colourCount(bitmap);
    if (count == 0) return;
    std::vector<std::uint8_t> table(4 * count, 0);
    const auto& colours = bitmap.colorTable();
    for (std::size_t i = 0; i < count && i < colours.size(); ++i) {
        table[4 * i] = colours[i].b;
        table[4 * i + 1] = colours[i].g;
        table[4 * i + 2] = colours[i].r;
    }
    sink.write(table.data(), table.size());
}

// out = ((in >> shift) & shiftedMask) | (in & keptMask), 16-bit pixel by pixel,
// four at a time.
void convert16(const std::uint8_t* in, std::uint8_t* out, std::size_t bytes, std::uint64_t shiftedMask,
               std::uint64_t keptMask, unsigned shift)
{
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, in + i, 8);
        w = ((w >> shift) & shiftedMask) | (w & keptMask);
        std::memcpy(out + i, &w, 8);
    }
    for (; i + 2 <= bytes; i += 2) {
        std::uint16_t v;
        std::memcpy(&v, in + i, 2);
        v = static_cast<std::uint16_t>(((v >> shift) & shiftedMask) | (v & keptMask));
        std::memcpy(out + i, &v, 2);
    }
}

// 32-bit pixels with their fourth bytes cleared, two at a time.
void clearFourthBytes(const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, in + i, 8);
        w &= 0x00FFFFFF00FFFFFFull;
        std::memcpy(out + i, &w, 8);
    }
    for (; i + 4 <= bytes; i += 4) {
        std::uint32_t v;
        std::memcpy(&v, in + i, 4);
        v &= 0x00FFFFFFu;
        std::memcpy(out + i, &v, 4);
    }
}

// One stored row in the file's layout. The bytes past the pixels are zero.
void fileRow(const Bitmap& bitmap, int y, std::uint8_t* out)
{
    const std::size_t stride = bitmap.stride();
    const std::size_t used = (static_cast<std::size_t>(bitmap.width()) * bitmap.bitsPerPixel() + 7) / 8;
    const std::uint8_t* in = bitmap.row(y);
    switch (bitmap.format()) {
    case PixelFormat::Rgb565:
        // Four pixels per 64-bit word: red and green's top 5 bits move down one bit.
        convert16(in, out, used, 0x7FE07FE07FE07FE0ull, 0x001F001F001F001Full, 1);
        break;
    case PixelFormat::Rgb555:
        // Bit 15 carries no colour and is written clear (an inversion sets it).
        convert16(in, out, used, 0, 0x7FFF7FFF7FFF7FFFull, 0);
        break;
    case PixelFormat::Bgrx32:
        // The fourth bytes as the screen left them are written as 0.
        if (bitmap.foreignBitsWithoutColour()) {
            clearFourthBytes(in, out, used);
            break;
        }
        std::memcpy(out, in, used);
        break;
    default:
        std::memcpy(out, in, used);
        break;
    }
    std::memset(out + used, 0, stride - used);
}

// Rows stored exactly as the file wants them: no 16-bit conversion, no bytes without
// colour to clear, and zero bytes after the pixels of every row.
bool rowsGoOutAsStored(const Bitmap& bitmap)
{
    if (bitmap.format() == PixelFormat::Rgb565 || bitmap.format() == PixelFormat::Rgb555) return false;
    if (bitmap.foreignBitsWithoutColour()) return false;
    const std::size_t used = (static_cast<std::size_t>(bitmap.width()) * bitmap.bitsPerPixel() + 7) / 8;
    for (int y = 0; y < bitmap.height(); ++y) {
        const std::uint8_t* row = bitmap.row(y);
        for (std::size_t i = used; i < bitmap.stride(); ++i)
            if (row[i] != 0) return false;
    }
    return true;
}

// The rows bottom-up, handed over straight from the image, many per call.
void writeStoredRows(const Bitmap& bitmap, ByteSink& sink)
{
    constexpr std::size_t kRowsPerCall = 1024;
    std::vector<ByteSpan> pieces;
    pieces.reserve(std::min<std::size_t>(kRowsPerCall, static_cast<std::size_t>(bitmap.height())));
    for (int y = bitmap.height() - 1; y >= 0;) {
        pieces.clear();
        for (; y >= 0 && pieces.size() < kRowsPerCall; --y) pieces.push_back({bitmap.row(y), bitmap.stride()});
        sink.writeGathered(pieces.data(), pieces.size());
    }
}

// The rows bottom-up, in blocks of whole rows.
void writeRows(const Bitmap& bitmap, ByteSink& sink)
{
    const std::size_t stride = bitmap.stride();
    if (stride == 0 || bitmap.height() <= 0) return;
    if (rowsGoOutAsStored(bitmap)) {
        writeStoredRows(bitmap, sink);
        return;
    }
    const std::size_t rowsPerBlock = std::max<std::size_t>(1, kBlockSize / stride);
    std::vector<std::uint8_t> block(std::min(rowsPerBlock, static_cast<std::size_t>(bitmap.height())) * stride);
    int y = bitmap.height() - 1;
    while (y >= 0) {
        std::size_t n = 0;
        for (; n < rowsPerBlock && y >= 0; ++n, --y) fileRow(bitmap, y, block.data() + n * stride);
        sink.write(block.data(), n * stride);
    }
}

}  // namespace

void writeBmp(const Bitmap& bitmap, ByteSink& sink)
{
    writeHeaders(bitmap, sink);
    writeColourTable(bitmap, sink);
    writeRows(bitmap, sink);
}

void saveBmpToFile(const Bitmap& bitmap, const std::string& path)
{
    writeFileReplacing(path, [&](ByteSink& sink) { writeBmp(bitmap, sink); });
}

}  // namespace pixalune
