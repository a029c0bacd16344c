// The rubber band's pixel arithmetic: which pixels an outline touches and how
// outlines drawn on top of each other cancel.
#include <gtest/gtest.h>

#include <vector>

#include "capture/band_buffer.h"

namespace pixalune {
namespace {

// Independent statement of an outline: the border pixels of the rectangle
// spanning the smaller corner to one short of the larger one.
bool onOutline(Point a, Point b, int x, int y)
{
    const int l = std::min(a.x, b.x), r = std::max(a.x, b.x) - 1;
    const int t = std::min(a.y, b.y), btm = std::max(a.y, b.y) - 1;
    if (r < l || btm < t) return false;
    if (x < l || x > r || y < t || y > btm) return false;
    return x == l || x == r || y == t || y == btm;
}

struct OutlineCase {
    const char* name;
    Point a, b;
    int pixels;   // how many pixels the outline touches
};

TEST(BandOutline, TouchesTheBorderOfTheRectangleWithoutTheLargerCornersRowAndColumn)
{
    const OutlineCase cases[] = {
        {"ordinary 5x4", {2, 3}, {7, 7}, 2 * 5 + 2 * 2},
        {"corners given bottom-right first", {7, 7}, {2, 3}, 2 * 5 + 2 * 2},
        {"other diagonal", {7, 3}, {2, 7}, 2 * 5 + 2 * 2},
        {"one pixel", {4, 4}, {5, 5}, 1},
        {"one row", {1, 2}, {9, 3}, 8},
        {"one column", {3, 1}, {4, 6}, 5},
        {"two rows, no sides", {0, 0}, {4, 2}, 8},
        {"two columns", {0, 0}, {2, 5}, 10},
        {"zero width", {3, 1}, {3, 6}, 0},
        {"zero height", {1, 6}, {9, 6}, 0},
        {"same point", {5, 5}, {5, 5}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BandBuffer band;
        band.reset(12, 10);
        band.toggleOutline(c.a, c.b);
        int count = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                EXPECT_EQ(band.isSet(x, y), onOutline(c.a, c.b, x, y)) << x << "," << y;
                count += band.isSet(x, y);
            }
        EXPECT_EQ(count, c.pixels);
        EXPECT_EQ(band.setCount(), static_cast<std::size_t>(c.pixels));
        // The rectangles handed out for repainting are disjoint and cover exactly those pixels.
        int covered = 0;
        for (const Rect& r : outlineRects(c.a, c.b)) covered += (r.right - r.left) * (r.bottom - r.top);
        EXPECT_EQ(covered, c.pixels);
    }
}

TEST(BandOutline, IsClippedToTheSurface)
{
    BandBuffer band;
    band.reset(6, 5);
    const auto touched = band.toggleOutline(Point{-3, 2}, Point{9, 20});
    // Only the top edge's visible part remains; the sides and bottom lie outside.
    EXPECT_EQ(band.setCount(), 6u);
    for (int x = 0; x < 6; ++x) EXPECT_TRUE(band.isSet(x, 2));
    for (const Rect& r : touched) {
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, 6);
        EXPECT_LE(r.bottom, 5);
    }
    band.toggleOutline(Point{-3, 2}, Point{9, 20});
    EXPECT_EQ(band.setCount(), 0u);
}

// Moves of a drag as the overlay draws them: the band to the new point, then
// the band to the previous point again.
TEST(BandBuffer, BackAndForthMovesLeaveExactlyTheLastBand)
{
    const int w = 47, h = 33;
    const Point start{30, 25};
    const std::vector<Point> moves{{10, 5},  {12, 8},  {30, 2},  {31, 26}, {5, 30},  {10, 5},
                                   {40, 25}, {30, 25}, {29, 24}, {44, 32}, {12, 8},  {2, 1}};
    BandBuffer band;
    band.reset(w, h);
    std::vector<int> parity(w * h, 0);   // reference: how often each pixel was touched
    auto draw = [&](Point p) {
        band.toggleOutline(start, p);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) parity[y * w + x] ^= onOutline(start, p, x, y);
    };
    bool prevDrawn = false;
    Point prev;
    for (const Point& p : moves) {
        draw(p);
        if (prevDrawn) draw(prev);
        prev = p;
        prevDrawn = true;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(band.isSet(x, y), parity[y * w + x] != 0);
                ASSERT_EQ(band.isSet(x, y), onOutline(start, p, x, y)) << "after move to " << p.x << "," << p.y;
            }
    }
    draw(prev);   // the release erases the last band
    EXPECT_EQ(band.setCount(), 0u);
}

TEST(BandBuffer, OverlappingOutlinesCancelInAnyOrder)
{
    const Point a{1, 1}, b{9, 7}, c{4, 3}, d{11, 9};
    BandBuffer first, second;
    first.reset(12, 10);
    second.reset(12, 10);
    first.toggleOutline(a, b);
    first.toggleOutline(c, d);
    second.toggleOutline(c, d);
    second.toggleOutline(a, b);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(first.isSet(x, y), second.isSet(x, y));
    // Where the two outlines cross, the pixel is complemented twice: back to the picture.
    EXPECT_FALSE(first.isSet(4, 6));   // a-b's bottom edge meets c-d's left side
    EXPECT_TRUE(first.isSet(5, 6));
    first.toggleOutline(a, b);
    first.toggleOutline(c, d);
    EXPECT_EQ(first.setCount(), 0u);
}

TEST(BandBuffer, ClearForgetsOnlyTheRepaintedArea)
{
    BandBuffer band;
    band.reset(10, 10);
    band.toggleOutline(Point{0, 0}, Point{10, 10});
    band.clear(Rect{0, 0, 10, 5});
    EXPECT_FALSE(band.isSet(0, 0));
    EXPECT_FALSE(band.isSet(0, 4));
    EXPECT_TRUE(band.isSet(0, 5));
    EXPECT_TRUE(band.isSet(5, 9));
    EXPECT_EQ(band.setCount(), 2u * 5 + 8u);
    std::vector<Rect> runs;
    band.forEachRun(Rect{0, 8, 10, 10}, [&](const Rect& r) { runs.push_back(r); });
    const std::vector<Rect> expected{{0, 8, 1, 9}, {9, 8, 10, 9}, {0, 9, 10, 10}};
    EXPECT_EQ(runs, expected);
}

}  // namespace
}  // namespace pixalune
