#include "platform/win32/win32_screen.h"

#include <windows.h>
#include <dwmapi.h>

#include <algorithm>
#include <memory>

namespace pixalune {

namespace {

// A screen device context, given back on every path.
struct ScreenDc {
    HDC dc = ::GetDC(nullptr);
    ~ScreenDc()
    {
        if (dc) ::ReleaseDC(nullptr, dc);
    }
};

// A 32-bit top-down DIB section selected into a memory DC; the DC goes with this
// object, the section is handed to whoever keeps the pixels.
struct DibCanvas {
    HDC dc = nullptr;
    HBITMAP section = nullptr;
    HGDIOBJ previous = nullptr;
    std::uint8_t* bits = nullptr;

    DibCanvas(HDC reference, int width, int height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // rows top-down, as a Bitmap keeps them
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* pixels = nullptr;
        section = ::CreateDIBSection(reference, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        if (!section) return;
        bits = static_cast<std::uint8_t*>(pixels);
        dc = ::CreateCompatibleDC(reference);
        if (dc) previous = ::SelectObject(dc, section);
    }
    ~DibCanvas()
    {
        if (dc) {
            ::SelectObject(dc, previous);
            ::DeleteDC(dc);
        }
        if (section) ::DeleteObject(section);
    }
    bool ready() const { return dc && section && bits; }
    // The section's pixels, alive for as long as a copy of the result uses them.
    std::shared_ptr<std::uint8_t> takePixels()
    {
        ::SelectObject(dc, previous);
        previous = nullptr;
        ::DeleteDC(dc);
        dc = nullptr;
        HBITMAP owned = section;
        section = nullptr;
        return std::shared_ptr<std::uint8_t>(bits, [owned](std::uint8_t*) { ::DeleteObject(owned); });
    }
};

// The pointer's picture: colour and mask bitmaps of the cursor, given back on every path.
struct IconBitmaps {
    ICONINFO info{};
    bool valid = false;
    explicit IconBitmaps(HCURSOR cursor) { valid = ::GetIconInfo(cursor, &info) != FALSE; }
    ~IconBitmaps()
    {
        if (info.hbmColor) ::DeleteObject(info.hbmColor);
        if (info.hbmMask) ::DeleteObject(info.hbmMask);
    }
    // A monochrome cursor keeps its AND and XOR masks one above the other.
    SIZE size() const
    {
        BITMAP b{};
        if (info.hbmColor && ::GetObjectW(info.hbmColor, sizeof b, &b)) return {b.bmWidth, b.bmHeight};
        if (info.hbmMask && ::GetObjectW(info.hbmMask, sizeof b, &b)) return {b.bmWidth, b.bmHeight / 2};
        return {0, 0};
    }
};

// The cursor drawn by DrawIconEx over opaque black and over opaque white: black
// gives the premultiplied colour, the difference the coverage. Pixels the cursor
// inverts (white over black) are taken as opaque in their colour over black.
std::vector<std::uint32_t> cursorArgb(HCURSOR cursor, int width, int height)
{
    ScreenDc screen;
    DibCanvas onBlack(screen.dc, width, height), onWhite(screen.dc, width, height);
    if (!screen.dc || !onBlack.ready() || !onWhite.ready()) return {};
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::fill_n(onBlack.bits, count * 4, std::uint8_t{0});
    std::fill_n(onWhite.bits, count * 4, std::uint8_t{0xFF});
    if (!::DrawIconEx(onBlack.dc, 0, 0, cursor, width, height, 0, nullptr, DI_NORMAL) ||
        !::DrawIconEx(onWhite.dc, 0, 0, cursor, width, height, 0, nullptr, DI_NORMAL))
        return {};
    ::GdiFlush();
    std::vector<std::uint32_t> argb(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* black = onBlack.bits + i * 4;
        const std::uint8_t* white = onWhite.bits + i * 4;
        int coverage = 0;
        for (int c = 0; c < 3; ++c) coverage = std::max(coverage, 255 - (white[c] - black[c]));
        coverage = std::clamp(coverage, 0, 255);
        std::uint32_t pixel = static_cast<std::uint32_t>(coverage) << 24;
        for (int c = 0; c < 3; ++c)
            pixel |= static_cast<std::uint32_t>(std::min<int>(black[c], coverage)) << (8 * c);
        argb[i] = pixel;
    }
    return argb;
}

}  // namespace

int Win32Screen::width() { return ::GetSystemMetrics(SM_CXSCREEN); }

int Win32Screen::height() { return ::GetSystemMetrics(SM_CYSCREEN); }

Bitmap Win32Screen::grab(const Rect& area)
{
    const long long areaWidth = static_cast<long long>(area.right) - area.left;
    const long long areaHeight = static_cast<long long>(area.bottom) - area.top;
    if (areaWidth <= 0 || areaHeight <= 0) return Bitmap(0, 0, format());
    ScreenDc screen;
    DibCanvas canvas(screen.dc, static_cast<int>(areaWidth), static_cast<int>(areaHeight));
    if (!screen.dc || !canvas.ready()) return Bitmap(static_cast<int>(areaWidth), static_cast<int>(areaHeight), format());
    const std::size_t stride = Bitmap::strideFor(static_cast<int>(areaWidth), format());
    std::fill_n(canvas.bits, stride * static_cast<std::size_t>(areaHeight), std::uint8_t{0});
    // Only the primary monitor is read: the rest of the area, another monitor's
    // included, stays black.
    const long long left = std::max<long long>(area.left, 0), top = std::max<long long>(area.top, 0);
    const long long right = std::min<long long>(area.right, width()), bottom = std::min<long long>(area.bottom, height());
    if (left < right && top < bottom)
        ::BitBlt(canvas.dc, static_cast<int>(left - area.left), static_cast<int>(top - area.top),
                 static_cast<int>(right - left), static_cast<int>(bottom - top), screen.dc, static_cast<int>(left),
                 static_cast<int>(top), SRCCOPY | CAPTUREBLT);
    ::GdiFlush();
    return Bitmap::wrapping(static_cast<int>(areaWidth), static_cast<int>(areaHeight), format(), canvas.takePixels(),
                            true);
}

std::optional<Rect> Win32Screen::foregroundWindowFrame()
{
    HWND window = ::GetForegroundWindow();
    if (!window) return std::nullopt;
    RECT frame{};
    // The visible frame, without the invisible resizing borders of Windows 10 and
    // later; where the compositor does not answer (Wine, a classic theme), the
    // window's own rectangle.
    if (FAILED(::DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof frame)) &&
        !::GetWindowRect(window, &frame))
        return std::nullopt;
    return Rect{frame.left, frame.top, frame.right, frame.bottom};
}

std::optional<CursorImage> Win32Screen::cursorImage()
{
    CURSORINFO info{};
    info.cbSize = sizeof info;
    if (!::GetCursorInfo(&info) || !(info.flags & CURSOR_SHOWING) || !info.hCursor) return std::nullopt;
    IconBitmaps icon(info.hCursor);
    if (!icon.valid) return std::nullopt;
    const SIZE size = icon.size();
    if (size.cx <= 0 || size.cy <= 0) return std::nullopt;
    CursorImage image;
    image.position = {info.ptScreenPos.x, info.ptScreenPos.y};
    image.hotspot = {static_cast<std::int32_t>(icon.info.xHotspot), static_cast<std::int32_t>(icon.info.yHotspot)};
    image.width = size.cx;
    image.height = size.cy;
    image.argb = cursorArgb(info.hCursor, size.cx, size.cy);
    if (image.argb.empty()) return std::nullopt;
    return image;
}

Point Win32Screen::cursorPosition()
{
    POINT p{};
    if (!::GetCursorPos(&p)) return {0, 0};
    return {p.x, p.y};
}

}  // namespace pixalune
