#include "print/print_geometry.h"

#include <cmath>
#include <limits>

namespace pixalune {

namespace {

constexpr long double kMmPerInch = 25.4L;

// True when x is a finite value that a signed 32-bit integer can hold once
// truncated (or already rounded).
bool fitsInt32(long double x)
{
    return std::isfinite(x) && x > static_cast<long double>(std::numeric_limits<std::int32_t>::min()) - 1.0L &&
           x < static_cast<long double>(std::numeric_limits<std::int32_t>::max()) + 1.0L;
}

std::int32_t checkedInt32(std::int64_t v)
{
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw EPrintRange();
    return static_cast<std::int32_t>(v);
}

std::int32_t truncatedInt32(long double x)
{
    if (!fitsInt32(x)) throw EPrintRange();
    return static_cast<std::int32_t>(std::trunc(x));
}

}  // namespace

EPrintRange::EPrintRange() : Exception("Marges ou agrandissement hors des limites de l'impression") {}

long double roundHalfEven(long double x)
{
    long double lower = std::floor(x);
    long double fraction = x - lower;
    if (fraction > 0.5L) return lower + 1.0L;
    if (fraction < 0.5L) return lower;
    return std::fmod(lower, 2.0L) == 0.0L ? lower : lower + 1.0L;
}

std::int32_t marginToPrinterPixels(std::int32_t mm, std::int32_t dpi)
{
    const std::int64_t product = std::int64_t{mm} * dpi;
    const long double pixels = roundHalfEven(static_cast<long double>(product) / kMmPerInch);
    if (!fitsInt32(pixels)) throw EPrintRange();
    return static_cast<std::int32_t>(pixels);
}

PrintSize printSize(const PrintSizeInput& in)
{
    // The order of operations is part of the result: the scaled page width first,
    // then (for the height) × 600 / 800, then × picture size, then ÷ screen size.
    const long double scaledPage = static_cast<long double>(in.pageWidthPx) * static_cast<long double>(in.printScale);
    const long double width = scaledPage * in.pictureWidth / in.screenWidth;
    const long double height = scaledPage * 600.0L / 800.0L * in.pictureHeight / in.screenHeight;
    return {truncatedInt32(width), truncatedInt32(height)};
}

Rect printRect(std::int32_t marginLeftPx, std::int32_t marginTopPx, PrintSize size)
{
    return {marginLeftPx, marginTopPx, checkedInt32(std::int64_t{marginLeftPx} + size.width),
            checkedInt32(std::int64_t{marginTopPx} + size.height)};
}

}  // namespace pixalune
