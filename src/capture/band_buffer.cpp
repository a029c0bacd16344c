#include "capture/band_buffer.h"

#include <algorithm>

namespace pixalune {

std::vector<Rect> outlineRects(Point a, Point b)
{
    const int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    if (right == left || bottom == top) return {};
    if (bottom - top == 1 || right - left == 1) return {Rect{left, top, right, bottom}};
    std::vector<Rect> rects{Rect{left, top, right, top + 1}, Rect{left, bottom - 1, right, bottom}};
    if (bottom - top > 2) {
        rects.push_back(Rect{left, top + 1, left + 1, bottom - 1});
        rects.push_back(Rect{right - 1, top + 1, right, bottom - 1});
    }
    return rects;
}

void BandBuffer::reset(int width, int height)
{
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    bits_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    setCount_ = 0;
}

Rect BandBuffer::clip(const Rect& r) const
{
    Rect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width_), std::min(r.bottom, height_)};
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

std::vector<Rect> BandBuffer::toggleOutline(Point a, Point b)
{
    std::vector<Rect> touched;
    for (const Rect& r : outlineRects(a, b)) {
        const Rect c = clip(r);
        if (c.left == c.right || c.top == c.bottom) continue;
        for (int y = c.top; y < c.bottom; ++y) {
            std::uint8_t* p = row(y);
            for (int x = c.left; x < c.right; ++x) {
                p[x] ^= 1;
                if (p[x]) ++setCount_; else --setCount_;
            }
        }
        touched.push_back(c);
    }
    return touched;
}

void BandBuffer::clear(const Rect& r)
{
    if (setCount_ == 0) return;
    const Rect c = clip(r);
    for (int y = c.top; y < c.bottom; ++y) {
        std::uint8_t* p = row(y);
        for (int x = c.left; x < c.right; ++x) {
            if (p[x]) --setCount_;
            p[x] = 0;
        }
    }
}

void BandBuffer::clearAll()
{
    if (setCount_ == 0) return;
    std::fill(bits_.begin(), bits_.end(), 0);
    setCount_ = 0;
}

bool BandBuffer::isSet(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    return row(y)[x] != 0;
}

}  // namespace pixalune
