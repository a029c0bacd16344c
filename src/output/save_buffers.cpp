#include "output/save_buffers.h"

#include <cstddef>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "image/bitmap.h"
#include "image/pixel_blocks.h"
#include "output/gif/indexed_picture.h"
#include "output/jpeg_image.h"
#include "output/png/clipboard_png.h"

namespace pixalune {

namespace {

// The encoder's own working memory (a few rows of the picture's width) and its code
// are first touched by the first compression: a strip of the screen's width, compressed
// once here, leaves them ready for the first save, whose picture needs no more.
void warmUpJpegEncoder(int screenWidth)
{
    static int warmedWidth = 0;
    if (screenWidth == warmedWidth) return;
    constexpr int kStripRows = 16;  // one row of blocks at the largest sampling
    Bitmap strip(screenWidth, kStripRows, PixelFormat::Bgrx32);
    // Varied pixels, so that every coding path runs, not only that of flat blocks.
    for (int y = 0; y < kStripRows; ++y) {
        std::uint8_t* row = strip.mutableRow(y);
        for (std::size_t i = 0; i < strip.stride(); ++i) row[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(y) * 13);
    }
    strip.changed();
    JpegImage jpeg;
    jpeg.setQuality(100);
    jpeg.assign(strip);
    jpeg.compress();
    warmedWidth = screenWidth;
}

}  // namespace

void reserveSaveBuffers(int screenWidth, int screenHeight)
{
    if (screenWidth <= 0 || screenHeight <= 0) return;
    const std::size_t pixels = static_cast<std::size_t>(screenWidth) * static_cast<std::size_t>(screenHeight);
    pixelBlocks().reserve(Bitmap::strideFor(screenWidth, PixelFormat::Bgr24) * static_cast<std::size_t>(screenHeight));
    keptGifIndices().reserve(pixels);
    // A byte a pixel holds a maximum-quality screenshot several times over; a stream
    // that needs more grows, and is kept at its new size.
    keptJpegStream().reserve(pixels);
    warmUpJpegEncoder(screenWidth);
}

void releaseSaveBuffers()
{
    pixelBlocks().releaseWaiting();
    keptGifIndices().release();
    keptJpegStream().release();
    keptClipboardPngRows().release();
    keptClipboardPngStream().release();
#if defined(__GLIBC__)
    // Freed blocks below the C library's mapping threshold stay in its heap otherwise.
    malloc_trim(0);
#endif
}

}  // namespace pixalune
