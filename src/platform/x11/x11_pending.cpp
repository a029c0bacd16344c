// TEMPORARY: platform services still being written; each group is deleted
// from here when its own file lands.
#include "platform/x11/x11_platform.h"

#include "app/errors.h"

namespace pixalune {

// screen (x11_screen.cpp)
struct X11Platform::ScreenState {};
void X11Platform::StateDeleter::operator()(ScreenState* s) const { delete s; }
int X11Platform::screenWidth() { return 0; }
int X11Platform::screenHeight() { return 0; }
int X11Platform::screenBitsPerPixel() { return 32; }
PixelFormat X11Platform::screenFormat() { return PixelFormat::Bgrx32; }
void X11Platform::grabScreen(Bitmap&, int, int) {}
bool X11Platform::foregroundWindowRect(Rect&) { return false; }
bool X11Platform::cursorInfo(CursorImage&) { return false; }
Point X11Platform::cursorPos() { return {}; }

// clipboard (qt_clipboard.cpp)
struct X11Platform::ClipboardState {};
void X11Platform::StateDeleter::operator()(ClipboardState* s) const { delete s; }
void X11Platform::clipboardSetBitmap(const Bitmap&) {}
bool X11Platform::clipboardHasBitmap() { return false; }
Bitmap X11Platform::clipboardBitmap() { throw EInvalidGraphic::unsupportedClipboardFormat(); }
void X11Platform::clipboardClear() {}

// hotkeys (x11_hotkeys.cpp)
struct X11Platform::HotkeyState {};
void X11Platform::StateDeleter::operator()(HotkeyState* s) const { delete s; }
std::uint16_t X11Platform::globalAddAtom(const std::string&) { return 0; }
void X11Platform::globalDeleteAtom(std::uint16_t) {}
bool X11Platform::registerHotKey(int, unsigned, unsigned) { return false; }
bool X11Platform::unregisterHotKey(int) { return false; }
void X11Platform::setHotKeyReceiver(std::function<void(int)>) {}

}  // namespace pixalune
