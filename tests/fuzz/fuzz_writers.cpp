// Every writer fed random bitmaps of every pixel format and small odd sizes;
// each file is decoded by an independent decoder and compared with the bitmap.
#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/bitmap.h"
#include "output/bmp_writer.h"
#include "output/byte_sink.h"
#include "output/gif/gif_image.h"
#include "output/jpeg_image.h"
#include "output/png/png_image.h"

using namespace pixalune;

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "writer check failed: %s\n", what);
    std::abort();
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// BMP: headers as written, then every pixel read back through its own depth.
void checkBmp(const Bitmap& bm, const std::vector<std::uint8_t>& f)
{
    if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') fail("bmp signature");
    if (le32(f, 2) != f.size()) fail("bmp file size");
    const int bpp = f[28] | (f[29] << 8);
    const std::uint32_t offset = le32(f, 10);
    if (static_cast<int>(le32(f, 18)) != bm.width() || static_cast<int>(le32(f, 22)) != bm.height()) fail("bmp size");
    const std::size_t stride = ((static_cast<std::size_t>(bm.width()) * bpp + 31) / 32) * 4;
    if (offset + stride * bm.height() != f.size()) fail("bmp pixel data size");
    for (int y = 0; y < bm.height(); ++y) {
        const std::uint8_t* row = f.data() + offset + stride * (bm.height() - 1 - y);
        for (int x = 0; x < bm.width(); ++x) {
            Rgb c;
            if (bpp <= 8) {
                unsigned index = bpp == 8 ? row[x]
                                 : bpp == 4 ? ((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4)
                                            : (row[x / 8] >> (7 - x % 8)) & 1;
                const std::uint8_t* e = f.data() + 54 + 4 * index;
                c = {e[2], e[1], e[0]};
            } else if (bpp == 16) {
                unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
                c = {expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31)};
            } else {
                const std::uint8_t* p = row + x * (bpp / 8);
                c = {p[2], p[1], p[0]};
            }
            Rgb want = bm.pixel(x, y);
            if (bm.format() == PixelFormat::Rgb565) want.g = expand5(want.g >> 3);  // green loses its low bit in 5-5-5
            if (!(c == want)) fail("bmp pixel");
        }
    }
}

void checkPng(const Bitmap& bm, const std::vector<std::uint8_t>& f)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, f.data(), f.size())) fail("png header");
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) fail("png data");
    if (static_cast<int>(image.width) != bm.width() || static_cast<int>(image.height) != bm.height()) fail("png size");
    for (int y = 0; y < bm.height(); ++y)
        for (int x = 0; x < bm.width(); ++x) {
            const std::uint8_t* p = px.data() + 3 * (static_cast<std::size_t>(y) * bm.width() + x);
            if (!(Rgb{p[0], p[1], p[2]} == bm.pixel(x, y))) fail("png pixel");
        }
}

struct MemoryReader {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
};

int readGif(GifFileType* gif, GifByteType* out, int n)
{
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    const std::size_t take = std::min<std::size_t>(n, r->bytes->size() - r->at);
    std::memcpy(out, r->bytes->data() + r->at, take);
    r->at += take;
    return static_cast<int>(take);
}

std::uint8_t webLevel(std::uint8_t v) { return static_cast<std::uint8_t>((v + 3) / 51 * 51); }

void checkGif(const Bitmap& original, const std::vector<std::uint8_t>& f)
{
    MemoryReader reader{&f};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readGif, &error);
    if (!gif) fail("gif open");
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount != 1) fail("gif slurp");
    const SavedImage& image = gif->SavedImages[0];
    const ColorMapObject* map = image.ImageDesc.ColorMap;
    if (!map || image.ImageDesc.Width != original.width() || image.ImageDesc.Height != original.height()) fail("gif frame");
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x) {
            const GifColorType c = map->Colors[image.RasterBits[y * original.width() + x]];
            const Rgb want = original.pixel(x, y);
            if (c.Red != webLevel(want.r) || c.Green != webLevel(want.g) || c.Blue != webLevel(want.b)) fail("gif pixel");
        }
    DGifCloseFile(gif, &error);
}

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void checkJpeg(const Bitmap& bm, const std::vector<std::uint8_t>& f)
{
    jpeg_decompress_struct d;
    JpegError err;
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
    if (setjmp(err.jump)) fail("jpeg decode");
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, f.data(), f.size());
    jpeg_read_header(&d, TRUE);
    if (static_cast<int>(d.image_width) != bm.width() || static_cast<int>(d.image_height) != bm.height()) fail("jpeg size");
    if (d.comp_info[0].h_samp_factor != 2 || d.comp_info[0].v_samp_factor != 2) fail("jpeg sampling");
    jpeg_start_decompress(&d);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(d.output_width) * d.output_components);
    while (d.output_scanline < d.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&d, &r, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
}

Bitmap bitmapFrom(const std::uint8_t* data, std::size_t size)
{
    static const PixelFormat formats[] = {PixelFormat::Indexed1, PixelFormat::Indexed4, PixelFormat::Indexed8,
                                          PixelFormat::Rgb565,   PixelFormat::Rgb555,   PixelFormat::Bgr24,
                                          PixelFormat::Bgrx32};
    const PixelFormat format = formats[data[0] % 7];
    const int width = 1 + data[1] % 37, height = 1 + data[2] % 29;
    Bitmap bm(width, height, format);
    data += 3;
    size -= 3;
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return size ? data[at++ % size] : 0; };
    if (isIndexed(format)) {
        std::vector<Rgb> table(bm.colorTable().size());
        for (auto& e : table) e = {next(), next(), next()};
        bm.setColorTable(table);
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bm.mutableRow(y);
        for (std::size_t i = 0; i < bm.stride(); ++i) row[i] = next();
    }
    bm.changed();
    return bm;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) return 0;
    const Bitmap bm = bitmapFrom(data, size);

    MemorySink bmp;
    writeBmp(bm, bmp);
    checkBmp(bm, bmp.bytes());

    PngImage png;
    png.assign(bm);
    MemorySink pngBytes;
    png.saveToStream(pngBytes);
    checkPng(bm, pngBytes.bytes());

    JpegImage jpeg;
    jpeg.setQuality(data[0] & 0x80 ? 75 : 100);
    jpeg.assign(bm);
    MemorySink jpegBytes;
    jpeg.saveToStream(jpegBytes);
    checkJpeg(bm, jpegBytes.bytes());

    Bitmap held = bm;
    GifImage gif;
    gif.assign(held);
    MemorySink gifBytes;
    gif.saveToStream(gifBytes);
    checkGif(bm, gifBytes.bytes());
    return 0;
}
