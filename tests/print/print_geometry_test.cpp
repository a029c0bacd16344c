#include "print/print_geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace pixalune {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(RoundHalfEven, RoundsHalvesToTheEvenNeighbour)
{
    EXPECT_EQ(roundHalfEven(0.5L), 0.0L);
    EXPECT_EQ(roundHalfEven(1.5L), 2.0L);
    EXPECT_EQ(roundHalfEven(2.5L), 2.0L);
    EXPECT_EQ(roundHalfEven(-0.5L), 0.0L);
    EXPECT_EQ(roundHalfEven(-1.5L), -2.0L);
    EXPECT_EQ(roundHalfEven(-2.5L), -2.0L);
    EXPECT_EQ(roundHalfEven(2.4999L), 2.0L);
    EXPECT_EQ(roundHalfEven(-2.5001L), -3.0L);
}

struct MarginCase {
    std::int32_t mm, dpi, expected;
};

const MarginCase kMargins[] = {
    {10, 600, 236},        // 236.22
    {10, 300, 118},        // 118.11
    {0, 600, 0},
    {-20, 600, -472},      // -472.44
    {150, 600, 3543},      // 3543.30
    {250, 1200, 11811},    // 11811.02
    {127, 1, 5},           // 5 inches at 1 dpi
    {127, 3, 15},
    {-10, 600, -236},
};

class MarginTable : public ::testing::TestWithParam<MarginCase> {};

TEST_P(MarginTable, ConvertsMillimetresToPrinterPixels)
{
    const MarginCase& c = GetParam();
    EXPECT_EQ(marginToPrinterPixels(c.mm, c.dpi), c.expected) << c.mm << " mm at " << c.dpi << " dpi";
}

INSTANTIATE_TEST_SUITE_P(Margins, MarginTable, ::testing::ValuesIn(kMargins));

TEST(MarginToPrinterPixels, RoundsToTheNearestPixel)
{
    // mm × dpi / 25.4 never lands on an exact half for integer products, so the
    // rounding shows on either side of one.
    EXPECT_EQ(marginToPrinterPixels(1, 38), 1);   // 1.496
    EXPECT_EQ(marginToPrinterPixels(1, 39), 2);   // 1.535
    EXPECT_EQ(marginToPrinterPixels(-1, 38), -1);
    EXPECT_EQ(marginToPrinterPixels(-1, 39), -2);
}

TEST(MarginToPrinterPixels, ComputesTheProductWithoutOverflow)
{
    // 150 mm × 2147483647 dpi overflows 32 bits; the exact product is 12.7 billion pixels.
    EXPECT_THROW(marginToPrinterPixels(150, kMax), EPrintRange);
    EXPECT_THROW(marginToPrinterPixels(kMin, 600), EPrintRange);
    // At 600 dpi, -90 910 141 mm is -2 147 483 645.67 px, the last that fits;
    // one millimetre more is beyond the range.
    EXPECT_EQ(marginToPrinterPixels(-90910141, 600), -2147483646);
    EXPECT_THROW(marginToPrinterPixels(-90910142, 600), EPrintRange);
}

struct SizeCase {
    const char* what;
    PrintSizeInput in;
    PrintSize expected;
};

const SizeCase kSizes[] = {
    {"full 1024x768 screen at zoom 100", {4800, 1.0, 1024, 768, 1024, 768}, {4800, 3600}},
    {"960x540 region at zoom 50 on 1920x1080", {4800, 0.5, 960, 540, 1920, 1080}, {1200, 900}},
    {"full 1920x1080 screen: height is still three quarters of the width", {4800, 1.0, 1920, 1080, 1920, 1080}, {4800, 3600}},
    {"zoom 0", {4800, 0.0, 1920, 1080, 1920, 1080}, {0, 0}},
    {"zoom 200 spans twice the page", {4800, 2.0, 1024, 768, 1024, 768}, {9600, 7200}},
    {"negative zoom gives negative extents", {4800, -1.0, 47, 33, 1024, 768}, {-220, -154}},  // -220.3, -154.68
    {"odd sizes truncate toward zero", {4960, 1.0, 47, 33, 1366, 768}, {170, 159}},        // 170.66, 159.84
};

class SizeTable : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeTable, ComputesPictureSizeOnThePage)
{
    const SizeCase& c = GetParam();
    EXPECT_EQ(printSize(c.in), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeTable, ::testing::ValuesIn(kSizes));

TEST(PrintSize, KeepsTheExtendedPrecisionRoundingOfTheWrittenOrder)
{
    // Zoom 3: the double 0.03 lies just below 3/100, so 4800 × 0.03 × 64 / 1024 is
    // 8.9999999999999997 in extended precision and truncates to 8, where exact
    // arithmetic (and plain double arithmetic) gives 9. Likewise for the height.
    EXPECT_EQ(printSize({4800, 0.03, 64, 64, 1024, 768}), (PrintSize{8, 8}));
}

TEST(PrintSize, RefusesResultsBeyondThirtyTwoBits)
{
    // Zoom 100 000 000 % on a 4800 px page: 4.8 billion pixels.
    EXPECT_THROW(printSize({4800, 1000000.0, 1024, 768, 1024, 768}), EPrintRange);
    EXPECT_THROW(printSize({4800, -1000000.0, 1024, 768, 1024, 768}), EPrintRange);
    // Zoom 44 739 200 % still fits (2 147 481 600 px wide); 44 739 300 % does not.
    EXPECT_EQ(printSize({4800, 447392.0, 1024, 768, 1024, 768}).width, 2147481600);
    EXPECT_THROW(printSize({4800, 447393.0, 1024, 768, 1024, 768}), EPrintRange);
}

TEST(PrintSize, RefusesAnEmptyScreen)
{
    EXPECT_THROW(printSize({4800, 1.0, 10, 10, 0, 768}), EPrintRange);
    EXPECT_THROW(printSize({4800, 0.0, 10, 10, 1024, 0}), EPrintRange);  // 0 / 0
}

TEST(PrintRect, PlacesThePictureAtTheMargins)
{
    EXPECT_EQ(printRect(236, 236, {4800, 3600}), (Rect{236, 236, 5036, 3836}));
    EXPECT_EQ(printRect(-472, 236, {1200, 900}), (Rect{-472, 236, 728, 1136}));
    EXPECT_EQ(printRect(10, 20, {0, 0}), (Rect{10, 20, 10, 20}));
}

TEST(PrintRect, RefusesCornersBeyondThirtyTwoBits)
{
    EXPECT_THROW(printRect(kMax - 10, 0, {11, 0}), EPrintRange);
    EXPECT_THROW(printRect(0, kMin + 10, {0, -11}), EPrintRange);
    EXPECT_EQ(printRect(kMax - 10, 0, {10, 0}).right, kMax);
}

}  // namespace
}  // namespace pixalune
