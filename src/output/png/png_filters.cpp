#include "output/png/png_filters.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace pixalune {

namespace {

std::uint8_t paethPredictor(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    if (pb <= pc) return static_cast<std::uint8_t>(b);
    return static_cast<std::uint8_t>(c);
}

}  // namespace

void applyPngFilter(PngFilter type, const std::uint8_t* raw, const std::uint8_t* previous, std::size_t n,
                    std::size_t d, std::uint8_t* out)
{
    switch (type) {
    case PngFilter::None:
        std::memcpy(out, raw, n);
        break;
    case PngFilter::Sub:
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(raw[i] - (i >= d ? raw[i - d] : 0));
        break;
    case PngFilter::Up:
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(raw[i] - previous[i]);
        break;
    case PngFilter::Average:
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned left = i >= d ? raw[i - d] : 0;
            out[i] = static_cast<std::uint8_t>(raw[i] - ((left + previous[i]) >> 1));
        }
        break;
    case PngFilter::Paeth:
        for (std::size_t i = 0; i < n; ++i) {
            const int left = i >= d ? raw[i - d] : 0;
            const int upLeft = i >= d ? previous[i - d] : 0;
            out[i] = static_cast<std::uint8_t>(raw[i] - paethPredictor(left, previous[i], upLeft));
        }
        break;
    }
}

std::size_t pngFilterScore(const std::uint8_t* f, std::size_t n)
{
    std::size_t score = 0;
    for (std::size_t i = 2; i < n; ++i) score += (f[i] == f[i - 1] || f[i] == f[i - 2]) ? 1 : 0;
    return score;
}

PngFilter choosePngFilter(PngFilterSet set, const std::uint8_t* const outputs[5], std::size_t n)
{
    set &= 0x1F;
    if (set == 0 || set == filterBit(PngFilter::None)) return PngFilter::None;
    if (std::popcount(static_cast<unsigned>(set)) == 1)
        return static_cast<PngFilter>(std::countr_zero(static_cast<unsigned>(set)));
    PngFilter best = PngFilter::None;
    std::size_t bestScore = 0;
    for (unsigned t = 0; t < 5; ++t) {
        if (!(set & (1u << t))) continue;
        const std::size_t score = pngFilterScore(outputs[t], n);
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<PngFilter>(t);
        }
    }
    return best;
}

}  // namespace pixalune
