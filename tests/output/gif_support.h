// Helpers shared by the GIF tests: fixtures, giflib decoding, and a reader of the
// coded data that follows the image descriptor.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "output/byte_sink.h"
#include "output/gif/gif_image.h"

namespace pixalune::giftest {

inline std::vector<std::uint8_t> saveToBytes(const GifImage& image)
{
    MemorySink sink;
    image.saveToStream(sink);
    return sink.bytes();
}

// Assigns a copy of `picture` and saves it; the copy is what the assignment converts.
inline std::vector<std::uint8_t> gifOf(const Bitmap& picture)
{
    Bitmap held = picture;
    GifImage image;
    image.assign(held);
    return saveToBytes(image);
}

inline int webLevel(int v) { return (v + 3) / 51; }
inline Rgb webColour(Rgb c)
{
    return {static_cast<std::uint8_t>(51 * webLevel(c.r)), static_cast<std::uint8_t>(51 * webLevel(c.g)),
            static_cast<std::uint8_t>(51 * webLevel(c.b))};
}

// A 6 x 5 letter F, red on blue: a flip or a red/blue swap shows at once.
inline Bitmap letterF(PixelFormat format = PixelFormat::Bgrx32)
{
    static const char* rows[5] = {"#####.", "#.....", "####..", "#.....", "#....."};
    Bitmap bmp(6, 5, PixelFormat::Bgr24);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) bmp.setPixel(x, y, rows[y][x] == '#' ? Rgb{255, 0, 0} : Rgb{0, 0, 255});
    if (format != PixelFormat::Bgr24) {
        Bitmap out(6, 5, format);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) out.setPixel(x, y, bmp.pixel(x, y));
        return out;
    }
    return bmp;
}

// Every channel varies on its own axis, so rows and columns cannot be confused.
inline Bitmap gradient(int width, int height, PixelFormat format = PixelFormat::Bgrx32)
{
    Bitmap bmp(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bmp.setPixel(x, y,
                         {static_cast<std::uint8_t>(x * 255 / std::max(width - 1, 1)),
                          static_cast<std::uint8_t>(y * 255 / std::max(height - 1, 1)),
                          static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF)});
    return bmp;
}

// Deterministic noise over the web palette's 216 colours.
inline Bitmap noise(int width, int height, std::uint32_t seed)
{
    Bitmap bmp(width, height, PixelFormat::Bgrx32);
    std::uint32_t s = seed ? seed : 1;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = bmp.mutableRow(y);
        for (int x = 0; x < width; ++x, p += 4) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            p[0] = static_cast<std::uint8_t>(s);
            p[1] = static_cast<std::uint8_t>(s >> 8);
            p[2] = static_cast<std::uint8_t>(s >> 16);
            p[3] = 0;
        }
    }
    bmp.changed();
    return bmp;
}

struct DecodedGif {
    std::string signature;  // "GIF87a" or "GIF89a"
    int screenWidth = 0;
    int screenHeight = 0;
    int frames = 0;
    int width = 0;
    int height = 0;
    std::vector<Rgb> colours;  // the frame's local table
    std::vector<std::uint8_t> indices;

    Rgb at(int x, int y) const { return colours.at(indices.at(static_cast<std::size_t>(y) * width + x)); }
};

// Decodes with giflib, an independent reader.
inline DecodedGif decodeWithGiflib(const std::vector<std::uint8_t>& bytes)
{
    struct Input {
        const std::vector<std::uint8_t>* bytes;
        std::size_t pos;
    } input{&bytes, 0};
    auto read = [](GifFileType* gif, GifByteType* out, int size) -> int {
        auto* in = static_cast<Input*>(gif->UserData);
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), in->bytes->size() - in->pos);
        std::memcpy(out, in->bytes->data() + in->pos, n);
        in->pos += n;
        return static_cast<int>(n);
    };
    int error = 0;
    GifFileType* gif = DGifOpen(&input, read, &error);
    if (!gif) throw std::runtime_error("giflib cannot open: " + std::to_string(error));
    DecodedGif out;
    out.signature.assign(bytes.begin(), bytes.begin() + 6);
    if (DGifSlurp(gif) != GIF_OK) {
        const int e = gif->Error;
        DGifCloseFile(gif, &error);
        throw std::runtime_error("giflib cannot decode: " + std::to_string(e));
    }
    out.screenWidth = gif->SWidth;
    out.screenHeight = gif->SHeight;
    out.frames = gif->ImageCount;
    if (gif->ImageCount > 0) {
        const SavedImage& frame = gif->SavedImages[0];
        out.width = frame.ImageDesc.Width;
        out.height = frame.ImageDesc.Height;
        if (const ColorMapObject* map = frame.ImageDesc.ColorMap)
            for (int i = 0; i < map->ColorCount; ++i)
                out.colours.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
        out.indices.assign(frame.RasterBits, frame.RasterBits + static_cast<std::size_t>(out.width) * out.height);
    }
    DGifCloseFile(gif, &error);
    return out;
}

// The coded data of a one-frame file with a 256-entry local table (code size byte at
// offset 791): the sub-block lengths, the data joined, and what follows the terminator.
struct CodedData {
    int minCodeSize = 0;
    std::vector<int> blockSizes;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> tail;  // bytes after the terminator
};

inline CodedData codedData(const std::vector<std::uint8_t>& file, std::size_t offset = 791)
{
    CodedData out;
    out.minCodeSize = file.at(offset++);
    for (;;) {
        const int n = file.at(offset++);
        if (n == 0) break;
        out.blockSizes.push_back(n);
        out.data.insert(out.data.end(), file.begin() + static_cast<std::ptrdiff_t>(offset),
                        file.begin() + static_cast<std::ptrdiff_t>(offset + n));
        offset += static_cast<std::size_t>(n);
    }
    out.tail.assign(file.begin() + static_cast<std::ptrdiff_t>(offset), file.end());
    return out;
}

// Reads the codes back the way a decoder does: the width grows once the code count
// passes the current width's range, and a clear code restarts it.
struct CodeRead {
    int code;
    int width;
};

inline std::vector<CodeRead> readCodes(const std::vector<std::uint8_t>& data, int minCodeSize)
{
    const int clear = 1 << minCodeSize, eoi = clear + 1;
    int width = minCodeSize + 1, running = eoi + 1, maxCode1 = 1 << width;
    std::vector<CodeRead> codes;
    std::size_t bitPos = 0;
    const std::size_t totalBits = data.size() * 8;
    while (bitPos + static_cast<std::size_t>(width) <= totalBits) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bitPos)
            code |= ((data[bitPos / 8] >> (bitPos % 8)) & 1) << i;
        codes.push_back({code, width});
        if (code == eoi) break;
        if (code == clear) {
            width = minCodeSize + 1;
            running = eoi + 1;
            maxCode1 = 1 << width;
            continue;
        }
        if (running < 4097 && ++running > maxCode1 && width < 12) {
            maxCode1 <<= 1;
            ++width;
        }
    }
    return codes;
}

inline std::vector<std::uint8_t> hex(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

}  // namespace pixalune::giftest
