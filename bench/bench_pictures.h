// Deterministic pictures for the writer benchmarks: what a screen capture looks like
// (flat window areas, text-like strokes, gradients, a noisy photo-like patch), plus
// the two extremes, pure noise and one flat colour.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "image/bitmap.h"

namespace pixalune::bench {

enum class PictureKind { Screenshot, Noise, Flat };

inline const char* pictureName(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Screenshot: return "screenshot";
    case PictureKind::Noise: return "noise";
    case PictureKind::Flat: return "flat";
    }
    return "?";
}

// Small, fast and fixed-seed: the same pixels on every run and every machine.
class PictureRandom {
public:
    explicit PictureRandom(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    std::uint32_t state_;
};

namespace detail {

// Writes one pixel into a 24- or 32-bit row (blue first).
inline void putPixel(Bitmap& bmp, int x, int y, Rgb c)
{
    std::uint8_t* row = bmp.mutableRow(y);
    if (bmp.format() == PixelFormat::Bgrx32) {
        std::uint8_t* p = row + 4 * static_cast<std::size_t>(x);
        p[0] = c.b; p[1] = c.g; p[2] = c.r; p[3] = 0;
    } else {
        std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
        p[0] = c.b; p[1] = c.g; p[2] = c.r;
    }
}

inline void fill(Bitmap& bmp, int left, int top, int right, int bottom, Rgb c)
{
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > bmp.width()) right = bmp.width();
    if (bottom > bmp.height()) bottom = bmp.height();
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) putPixel(bmp, x, y, c);
}

// Lines of pseudo-glyphs: 1-pixel strokes in a 7x11 cell, words separated by spaces.
inline void drawText(Bitmap& bmp, int left, int top, int right, int bottom, Rgb ink, PictureRandom& rnd)
{
    const int cellW = 7, cellH = 11, lineH = 16;
    for (int line = top; line + cellH <= bottom; line += lineH) {
        int x = left;
        const int lineEnd = left + static_cast<int>(rnd.next() % static_cast<std::uint32_t>(right - left + 1));
        while (x + cellW <= lineEnd) {
            const int word = 2 + static_cast<int>(rnd.next() % 9);
            for (int c = 0; c < word && x + cellW <= lineEnd; ++c, x += cellW) {
                const std::uint32_t glyph = rnd.next();
                // A few strokes per glyph: verticals, horizontals, a dot.
                if (glyph & 1) fill(bmp, x + 1, line + 2, x + 2, line + cellH - 1, ink);
                if (glyph & 2) fill(bmp, x + 4, line + 4, x + 5, line + cellH - 1, ink);
                if (glyph & 4) fill(bmp, x + 1, line + 4, x + 5, line + 5, ink);
                if (glyph & 8) fill(bmp, x + 1, line + cellH - 2, x + 5, line + cellH - 1, ink);
                if (glyph & 16) fill(bmp, x + 2, line + 7, x + 4, line + 8, ink);
                if ((glyph & 96) == 96) fill(bmp, x + 3, line, x + 4, line + 2, ink);
            }
            x += cellW;  // space between words
        }
    }
}

}  // namespace detail

// A desktop: a gradient wallpaper, two overlapping windows with title bars, menus,
// text in several colours, buttons, and a photo-like noisy patch.
inline Bitmap makeScreenshotPicture(int width, int height, PixelFormat format = PixelFormat::Bgrx32)
{
    Bitmap bmp(width, height, format);
    PictureRandom rnd(12345);
    // Wallpaper: diagonal gradient.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int t = (x + y) * 255 / (width + height > 0 ? width + height : 1);
            detail::putPixel(bmp, x, y, Rgb{static_cast<std::uint8_t>(30 + t / 3), static_cast<std::uint8_t>(60 + t / 2), static_cast<std::uint8_t>(120 + t / 2)});
        }
    // Task bar.
    detail::fill(bmp, 0, height - height / 28, width, height, Rgb{40, 44, 52});
    // Two windows.
    struct Win { int l, t, r, b; Rgb face; };
    const Win wins[] = {
        {width / 20, height / 15, width * 11 / 20, height * 3 / 4, Rgb{250, 250, 250}},
        {width * 2 / 5, height / 5, width * 19 / 20, height * 9 / 10, Rgb{236, 240, 244}},
    };
    for (const Win& w : wins) {
        detail::fill(bmp, w.l - 1, w.t - 1, w.r + 1, w.b + 1, Rgb{90, 90, 90});          // frame
        detail::fill(bmp, w.l, w.t, w.r, w.b, w.face);                                  // client area
        const int titleH = 24;
        for (int y = w.t; y < w.t + titleH && y < w.b; ++y)                              // title bar gradient
            for (int x = w.l; x < w.r; ++x) {
                const int t = (x - w.l) * 120 / (w.r - w.l);
                detail::putPixel(bmp, x, y, Rgb{static_cast<std::uint8_t>(20 + t / 4), static_cast<std::uint8_t>(70 + t / 2), static_cast<std::uint8_t>(160 + t / 2)});
            }
        detail::drawText(bmp, w.l + 8, w.t + 6, w.l + (w.r - w.l) / 2, w.t + titleH - 2, Rgb{255, 255, 255}, rnd);
        detail::fill(bmp, w.l, w.t + titleH, w.r, w.t + titleH + 20, Rgb{225, 228, 232}); // menu bar
        detail::drawText(bmp, w.l + 6, w.t + titleH + 4, w.r - 6, w.t + titleH + 18, Rgb{20, 20, 20}, rnd);
        // Body text, with a coloured paragraph.
        const int bodyTop = w.t + titleH + 30, bodyMid = bodyTop + (w.b - bodyTop) / 3;
        detail::drawText(bmp, w.l + 12, bodyTop, w.r - 12, bodyMid, Rgb{10, 10, 10}, rnd);
        detail::drawText(bmp, w.l + 12, bodyMid, w.r - 12, bodyMid + 80, Rgb{180, 20, 30}, rnd);
        // Buttons.
        for (int i = 0; i < 3; ++i) {
            const int bl = w.r - (i + 1) * 110, bt = w.b - 40;
            detail::fill(bmp, bl, bt, bl + 96, bt + 28, Rgb{200, 210, 225});
            detail::drawText(bmp, bl + 20, bt + 8, bl + 80, bt + 22, Rgb{0, 0, 0}, rnd);
        }
    }
    // Photo-like patch inside the second window: smooth shading plus noise.
    const int pl = width * 3 / 5, pt = height / 2, pr = width * 9 / 10, pb = height * 4 / 5;
    for (int y = pt; y < pb && y < height; ++y)
        for (int x = pl; x < pr && x < width; ++x) {
            const std::uint32_t n = rnd.next();
            const int base = ((x - pl) * 160 / (pr - pl > 0 ? pr - pl : 1));
            auto ch = [&](int v, int shift) {
                v += static_cast<int>((n >> shift) & 31) - 16;
                return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
            };
            detail::putPixel(bmp, x, y, Rgb{ch(60 + base, 0), ch(110 + base / 2, 8), ch(40 + (y - pt) % 90, 16)});
        }
    bmp.changed();
    return bmp;
}

inline Bitmap makeNoisePicture(int width, int height, PixelFormat format = PixelFormat::Bgrx32)
{
    Bitmap bmp(width, height, format);
    PictureRandom rnd(777);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = rnd.next();
            detail::putPixel(bmp, x, y, Rgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)});
        }
    bmp.changed();
    return bmp;
}

inline Bitmap makeFlatPicture(int width, int height, PixelFormat format = PixelFormat::Bgrx32, Rgb colour = Rgb{193, 231, 255})
{
    Bitmap bmp(width, height, format);
    detail::fill(bmp, 0, 0, width, height, colour);
    bmp.changed();
    return bmp;
}

// Only 24- and 32-bit formats are generated directly.
inline Bitmap makePicture(PictureKind kind, int width, int height, PixelFormat format = PixelFormat::Bgrx32)
{
    switch (kind) {
    case PictureKind::Screenshot: return makeScreenshotPicture(width, height, format);
    case PictureKind::Noise: return makeNoisePicture(width, height, format);
    case PictureKind::Flat: return makeFlatPicture(width, height, format);
    }
    return Bitmap();
}

}  // namespace pixalune::bench
