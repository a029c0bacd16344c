// The primary screen on Wayland: the first output the compositor announces, at its
// full pixel size (a scaled output gives its hardware pixels), captured through the
// compositor's capture protocol; the window in front from the compositor's own IPC.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "i18n/language.h"

#include "platform/screen.h"
#include "platform/wayland/screen_capture.h"

namespace pixalune {

class WaylandConnection;
class ScreenshotPortal;
class KWinWindowCapture;

class WaylandScreen final : public Screen {
public:
    explicit WaylandScreen(WaylandConnection& connection);
    ~WaylandScreen() override;

    // Qt's window coordinates on Wayland start at the output's corner.
    Point origin() override { return {0, 0}; }
    int width() override;
    int height() override;
    int bitsPerPixel() override;
    PixelFormat format() override;
    Bitmap grab(const Rect& area) override;
    void releaseSpareBuffers() override { capture_.releaseSpareBuffers(); }
    bool compositesPointer() override { return true; }
    Bitmap grabWithPointer(const Rect& area) override;
    std::optional<Rect> foregroundWindowFrame() override;
    // On desktops without a copy protocol: KWin's picture of the active window, else
    // the Screenshot portal with the user choosing the window (GNOME).
    std::optional<Bitmap> captureForegroundWindow(bool withPointer) override;
    bool grabsThroughDesktop() override { return capturesThroughPortal(); }
    // Wayland shows no client the pointer's picture: the compositor draws it into
    // grabs instead (grabWithPointer).
    std::optional<CursorImage> cursorImage() override { return std::nullopt; }
    Point cursorPosition() override;

    WaylandScreenCapture& capture() { return capture_; }
    // Whether captures go through the desktop's Screenshot portal (no copy protocol).
    bool capturesThroughPortal() const;
    bool portalAvailable();
    void setLanguage(Language language) { language_ = language; }

private:
    Bitmap grabArea(const Rect& area, bool withPointer);

    WaylandConnection& connection_;
    WaylandScreenCapture capture_;
    // The format of the last capture: the compositor says which only when it copies.
    PixelFormat format_ = PixelFormat::Bgrx32;
    // The last capture's bitmap, written over by the next one when nobody holds it.
    Bitmap whole_;
    // Made on first use: most sessions have a copy protocol and never need them.
    ScreenshotPortal& portal();
    std::unique_ptr<ScreenshotPortal> portal_;
    std::unique_ptr<KWinWindowCapture> kwin_;
    Language language_ = Language::French;
};

// The part of `whole` inside `area` (whole's coordinates) at area's size, black
// where area lies outside it.
Bitmap cropOrBlack(const Bitmap& whole, const Rect& area);

}  // namespace pixalune
