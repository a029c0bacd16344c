#include "platform/win32/win32_clipboard.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "errors/errors.h"
#include "output/bmp_writer.h"
#include "output/byte_sink.h"
#include "output/png/png_image.h"

namespace pixalune {

namespace {

// The BMP file's own header, which CF_DIB leaves out.
constexpr std::size_t kBmpFileHeaderSize = 14;
// A pasted PNG is waited for: a quick level; the picture it decodes to is the same.
constexpr int kPastedPngLevel = 2;

// Open for as long as this object lives. Another program (a clipboard viewer
// reading the last change) may hold it for a moment: a few short tries before
// the error.
class OpenClipboard {
public:
    explicit OpenClipboard(HWND owner)
    {
        for (int attempt = 0; attempt < 5 && !open_; ++attempt) {
            if (attempt > 0) ::Sleep(20);
            open_ = ::OpenClipboard(owner) != FALSE;
        }
        if (!open_) throw EClipboardException();
    }
    ~OpenClipboard() { ::CloseClipboard(); }
    OpenClipboard(const OpenClipboard&) = delete;
    OpenClipboard& operator=(const OpenClipboard&) = delete;

private:
    bool open_ = false;
};

UINT pngFormat()
{
    static const UINT format = ::RegisterClipboardFormatW(L"PNG");
    return format;
}

// Movable global memory holding `bytes`, which the clipboard takes over once
// SetClipboardData succeeds.
HGLOBAL globalCopy(const std::uint8_t* bytes, std::size_t size)
{
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) throw EOutOfMemory("Mémoire insuffisante");
    void* target = ::GlobalLock(memory);
    if (!target) {
        ::GlobalFree(memory);
        throw EOutOfMemory("Mémoire insuffisante");
    }
    std::memcpy(target, bytes, size);
    ::GlobalUnlock(memory);
    return memory;
}

// Hands `bytes` to the clipboard as `format`; the memory is freed if it refuses.
void put(UINT format, const std::uint8_t* bytes, std::size_t size)
{
    HGLOBAL memory = globalCopy(bytes, size);
    if (!::SetClipboardData(format, memory)) {
        ::GlobalFree(memory);
        throw EClipboardException();
    }
}

std::vector<std::uint8_t> pngBytes(const Bitmap& bitmap)
{
    PngImage png;
    png.setCompressionLevel(kPastedPngLevel);
    png.assign(bitmap);
    MemorySink sink;
    png.saveToStream(sink);
    return sink.bytes();
}

// Where a packed DIB's pixels start: after its header, its colour masks (the
// three that follow a plain info header) and its colour table.
std::size_t pixelOffset(const BITMAPINFOHEADER& header)
{
    std::size_t offset = header.biSize;
    if (header.biSize == sizeof(BITMAPINFOHEADER) && header.biCompression == BI_BITFIELDS) offset += 3 * sizeof(DWORD);
    std::size_t colours = header.biClrUsed;
    if (colours == 0 && header.biBitCount <= 8) colours = std::size_t{1} << header.biBitCount;
    return offset + colours * sizeof(RGBQUAD);
}

// The packed DIB drawn by GDI into a 32-bit bitmap, whatever its own depth and
// compression.
Bitmap bitmapFromPackedDib(const std::uint8_t* dib, std::size_t size)
{
    if (size < sizeof(BITMAPINFOHEADER)) throw EInvalidGraphic::unsupportedClipboardFormat();
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib, sizeof header);
    const long long width = header.biWidth;
    const long long height = header.biHeight < 0 ? -static_cast<long long>(header.biHeight) : header.biHeight;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
        pixelOffset(header) >= size)
        throw EInvalidGraphic::unsupportedClipboardFormat();
    if (header.biCompression == BI_RGB || header.biCompression == BI_BITFIELDS) {
        const std::size_t stride = ((static_cast<std::size_t>(width) * header.biBitCount + 31) / 32) * 4;
        if (stride * static_cast<std::size_t>(height) > size - pixelOffset(header))
            throw EInvalidGraphic::unsupportedClipboardFormat();
    }
    Bitmap out(static_cast<int>(width), static_cast<int>(height), PixelFormat::Bgrx32);
    BITMAPINFO target{};
    target.bmiHeader.biSize = sizeof target.bmiHeader;
    target.bmiHeader.biWidth = static_cast<LONG>(width);
    target.bmiHeader.biHeight = -static_cast<LONG>(height);
    target.bmiHeader.biPlanes = 1;
    target.bmiHeader.biBitCount = 32;
    target.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HDC screen = ::GetDC(nullptr);
    HBITMAP section = ::CreateDIBSection(screen, &target, DIB_RGB_COLORS, &pixels, nullptr, 0);
    HDC dc = section ? ::CreateCompatibleDC(screen) : nullptr;
    bool drawn = false;
    if (dc) {
        HGDIOBJ previous = ::SelectObject(dc, section);
        drawn = ::SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                                    static_cast<UINT>(height), dib + pixelOffset(header),
                                    reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS) != 0;
        ::GdiFlush();
        if (drawn) std::memcpy(out.mutableData(), pixels, out.byteSize());
        ::SelectObject(dc, previous);
        ::DeleteDC(dc);
    }
    if (section) ::DeleteObject(section);
    ::ReleaseDC(nullptr, screen);
    if (!drawn) throw EInvalidGraphic::unsupportedClipboardFormat();
    out.setForeignBitsWithoutColour(true);
    out.changed();
    return out;
}

}  // namespace

Win32Clipboard::Win32Clipboard()
{
    owner_ = ::CreateWindowExW(0, L"STATIC", L"Pixalune clipboard", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
}

Win32Clipboard::~Win32Clipboard()
{
    if (owner_) ::DestroyWindow(static_cast<HWND>(owner_));
}

void Win32Clipboard::setBitmap(const Bitmap& bitmap)
{
    // Both forms are made before the clipboard is opened: it is held only to swap them in.
    MemorySink bmp;
    writeBmp(bitmap, bmp);
    const std::vector<std::uint8_t> png = pngBytes(bitmap);
    OpenClipboard open(static_cast<HWND>(owner_));
    if (!::EmptyClipboard()) throw EClipboardException();
    put(CF_DIB, bmp.bytes().data() + kBmpFileHeaderSize, bmp.bytes().size() - kBmpFileHeaderSize);
    put(pngFormat(), png.data(), png.size());
}

bool Win32Clipboard::hasBitmap()
{
    return ::IsClipboardFormatAvailable(CF_DIB) || ::IsClipboardFormatAvailable(CF_BITMAP);
}

Bitmap Win32Clipboard::bitmap()
{
    OpenClipboard open(static_cast<HWND>(owner_));
    HANDLE data = ::GetClipboardData(CF_DIB);
    if (!data) throw EInvalidGraphic::unsupportedClipboardFormat();
    const auto* dib = static_cast<const std::uint8_t*>(::GlobalLock(data));
    if (!dib) throw EInvalidGraphic::unsupportedClipboardFormat();
    struct Unlock {
        HANDLE data;
        ~Unlock() { ::GlobalUnlock(data); }
    } unlock{data};
    return bitmapFromPackedDib(dib, ::GlobalSize(data));
}

void Win32Clipboard::clear()
{
    OpenClipboard open(static_cast<HWND>(owner_));
    if (!::EmptyClipboard()) throw EClipboardException();
}

}  // namespace pixalune
