// The overlay: a borderless window over the primary screen showing a frozen
// screenshot, on which a rectangle is dragged; also the tray icon's exit popup.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "application/capture_flow.h"
#include "application/selection_overlay_view.h"
#include "platform/platform.h"
#include "ui/widgets/controls.h"
#include "ui/widgets/front_window.h"

namespace pixalune {

class BandBuffer;
class BandLayer;

// Runs a handler; an escaping exception goes to the error handler instead of Qt's loop.
using HandlerGuard = std::function<void(const std::function<void()>&)>;

// It reports what the user does on it to the capture flow, and shows what the flow
// tells it, from its construction to its destruction; its handlers run through `guard`.
class SelectionOverlay : public QWidget, public UnmanagedWindow, private SelectionOverlayView {
    Q_OBJECT
public:
    SelectionOverlay(CaptureFlow& flow, HandlerGuard guard, Platform& platform, QWidget* parent = nullptr);
    ~SelectionOverlay() override;

    // The operating-system services this window runs on.
    Platform& platform() const { return platform_; }

    PictureBox* frozenScreen = nullptr;   // the screenshot taken at the last tray click
    ColourPanel* exitPanel = nullptr;     // the tray icon's exit popup

    // The rectangle being dragged, as the capture flow keeps it.
    const Selection& selection() const { return flow_.selection(); }

    // The exit panel's caption follows the interface language, `languageCode`.
    void startUp(const std::string& languageCode);
    void onPress(Qt::MouseButton button, int x, int y);
    void onMove(int x, int y);
    void onRelease(Qt::MouseButton button, int x, int y);
    void onPainted();
    void onKey(int key);
    void onExitPanelClicked();

    // Draws the outline from `from` to `to` with the not-merge pen on the window's surface.
    void toggleBand(Point from, Point to) override;
    // The pixels the band currently complements on the window's surface.
    const BandBuffer& band() const;

    // Each showing first keeps the window out of the taskbar and the task switcher.
    void setVisible(bool visible) override;

    void takeKeyboardFocus() override;
    void stackBelow(QWidget& above) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A release put off until the rest of its pointer frame is in (Wayland).
    struct PendingRelease {
        Qt::MouseButton button;
        int x, y;
    };
    void finishPendingRelease();

    CaptureFlow& flow_;
    HandlerGuard guard_;
    Platform& platform_;
    bool releaseEndsPointerFrame_ = false;
    std::optional<PendingRelease> pendingRelease_;
    void connectHandlers();
    void guarded(const std::function<void()>& handler) { guard_(handler); }
    BandLayer* bandLayer_ = nullptr;

    // ---- what the capture flow shows here ------------------------------------
    void showAndActivate() override;
    void hideWindow() override { hide(); }
    void raiseWindow() override { raise(); }
    void useArrowCursor() override { setCursor(Qt::ArrowCursor); }
    void useCrossCursor() override { setCursor(Qt::CrossCursor); }
    void showFrozenScreen(Bitmap screenPicture) override;
    const Bitmap& frozenScreenPicture() override;
    Extent areaInUnits() override;
    Point unitHolding(Point screenPixel) override;
    Extent exitPanelSize() override;
    void moveExitPanel(Point topLeft) override;
    void setExitPanelVisible(bool visible) override;
    bool exitPanelVisible() override;
    void setExitPanelCaption(const std::string& caption) override;
};

}  // namespace pixalune
