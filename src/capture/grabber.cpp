#include "capture/grabber.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

namespace pixalune {

namespace {

int sideBetween(std::int32_t a, std::int32_t b)
{
    const long long d = std::llabs(static_cast<long long>(b) - a);
    return static_cast<int>(std::min<long long>(d, std::numeric_limits<int>::max()));
}

// One premultiplied ARGB pixel over an opaque one.
std::uint8_t over(unsigned source, unsigned destination, unsigned alpha)
{
    return static_cast<std::uint8_t>(std::min(255u, source + (destination * (255 - alpha) + 127) / 255));
}

void blendCursor(Bitmap& bitmap, const CursorImage& cursor, int left, int top)
{
    const int x0 = std::max(left, 0), y0 = std::max(top, 0);
    const int x1 = std::min<long long>(static_cast<long long>(left) + cursor.width, bitmap.width());
    const int y1 = std::min<long long>(static_cast<long long>(top) + cursor.height, bitmap.height());
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t argb =
                cursor.argb[static_cast<std::size_t>(y - top) * static_cast<std::size_t>(cursor.width) + (x - left)];
            const unsigned a = argb >> 24;
            if (a == 0 && (argb & 0xFFFFFF) == 0) continue;
            const Rgb under = bitmap.pixel(x, y);
            bitmap.setPixel(x, y, {over((argb >> 16) & 0xFF, under.r, a), over((argb >> 8) & 0xFF, under.g, a),
                                   over(argb & 0xFF, under.b, a)});
        }
    bitmap.changed();
}

// The area, with the pointer in it when withCursor: drawn by the system itself where
// it draws it, else blended in from its picture.
Bitmap grabArea(Screen& screen, const Rect& area, bool withCursor)
{
    if (withCursor && screen.compositesPointer()) return screen.grabWithPointer(area);
    Bitmap bitmap = screen.grab(area);
    if (withCursor) DrawCursor(screen, bitmap, {area.left, area.top});
    return bitmap;
}

}  // namespace

Bitmap GrabWholeScreen(Screen& screen, bool withCursor)
{
    return grabArea(screen, {0, 0, screen.width(), screen.height()}, withCursor);
}

WindowCapture GrabForegroundWindow(Screen& screen, bool withCursor)
{
    if (std::optional<Bitmap> picture = screen.captureForegroundWindow(withCursor))
        return WindowCapture{std::move(*picture), {0, 0}};
    // With no window in front (no window manager, focus on the root) the desktop
    // itself is in front: its frame is the whole screen.
    const Rect frame = screen.foregroundWindowFrame().value_or(Rect{0, 0, screen.width(), screen.height()});
    const int width = frame.right > frame.left ? sideBetween(frame.left, frame.right) : 0;
    const int height = frame.bottom > frame.top ? sideBetween(frame.top, frame.bottom) : 0;
    WindowCapture capture{{}, {frame.left, frame.top}};
    if (width == 0 || height == 0)
        capture.bitmap = Bitmap(width, height, screen.format());
    else
        capture.bitmap = grabArea(screen, {frame.left, frame.top, frame.left + width, frame.top + height}, withCursor);
    return capture;
}

Bitmap GrabSelection(Screen& screen, Point start, Point end)
{
    const int width = sideBetween(start.x, end.x);
    const int height = sideBetween(start.y, end.y);
    const int originX = end.x > start.x ? start.x : end.x;
    const int originY = end.y > start.y ? start.y : end.y;
    // Only the bitmap's own area is read: the larger corner's row and column stay out.
    if (width == 0 || height == 0) return Bitmap(width, height, screen.format());
    return screen.grab({originX, originY, originX + width, originY + height});
}

Bitmap CutSelection(const Bitmap& screenPicture, Point start, Point end)
{
    const int width = sideBetween(start.x, end.x);
    const int height = sideBetween(start.y, end.y);
    const int originX = end.x > start.x ? start.x : end.x;
    const int originY = end.y > start.y ? start.y : end.y;
    Bitmap out(width, height, screenPicture.format());
    if (width == 0 || height == 0) return out;
    const long long left = std::clamp<long long>(originX, 0, screenPicture.width());
    const long long right = std::clamp<long long>(static_cast<long long>(originX) + width, 0, screenPicture.width());
    const long long top = std::clamp<long long>(originY, 0, screenPicture.height());
    const long long bottom = std::clamp<long long>(static_cast<long long>(originY) + height, 0, screenPicture.height());
    const std::size_t bytes = static_cast<std::size_t>(screenPicture.bitsPerPixel() / 8);
    for (long long y = top; y < bottom && left < right; ++y)
        std::memcpy(out.mutableRow(static_cast<int>(y - originY)) + static_cast<std::size_t>(left - originX) * bytes,
                    screenPicture.row(static_cast<int>(y)) + static_cast<std::size_t>(left) * bytes,
                    static_cast<std::size_t>(right - left) * bytes);
    out.changed();
    return out;
}

void DrawCursor(Screen& screen, Bitmap& bitmap, Point origin)
{
    const std::optional<CursorImage> cursor = screen.cursorImage();
    if (!cursor || cursor->width <= 0 || cursor->height <= 0 ||
        cursor->argb.size() < static_cast<std::size_t>(cursor->width) * static_cast<std::size_t>(cursor->height))
        return;
    const long long left = static_cast<long long>(cursor->position.x) - cursor->hotspot.x - origin.x;
    const long long top = static_cast<long long>(cursor->position.y) - cursor->hotspot.y - origin.y;
    if (left >= bitmap.width() || top >= bitmap.height() || left + cursor->width <= 0 || top + cursor->height <= 0)
        return;
    blendCursor(bitmap, *cursor, static_cast<int>(left), static_cast<int>(top));
}

void HandOverToClipboard(Clipboard& clipboard, Bitmap&& capture)
{
    if (capture.empty())
        clipboard.clear();
    else
        clipboard.takeBitmap(std::move(capture));
}

}  // namespace pixalune
