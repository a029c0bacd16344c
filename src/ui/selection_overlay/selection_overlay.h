// The overlay: a borderless window over the primary screen showing a frozen
// screenshot, on which a rectangle is dragged; also the tray icon's exit popup.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "platform/platform.h"
#include "capture/selection.h"
#include "ui/widgets/controls.h"
#include "ui/widgets/front_window.h"

namespace pixalune {

class BandBuffer;
class BandLayer;
class MainWindow;

class SelectionOverlay : public QWidget, public UnmanagedWindow {
    Q_OBJECT
public:
    // The overlay serves the main window, whose error guard and capture state it uses.
    SelectionOverlay(MainWindow& mainWindow, Platform& platform, QWidget* parent = nullptr);

    // The operating-system services this window runs on.
    Platform& platform() const { return platform_; }

    PictureBox* frozenScreen = nullptr;   // the screenshot taken at the last tray click
    ColourPanel* exitPanel = nullptr;     // the tray icon's exit popup

    // The rectangle being dragged, and the band drawn for it.
    Selection& selection() { return selection_; }
    // Ready for a new drag: a band an earlier drag left is erased, the points forgotten.
    void beginSelection();
    // Shows `screenPicture` as the frozen screen, for the next selection to use.
    void freeze(Bitmap screenPicture);
    // A screen frozen since the last selection ended, which the next one may use.
    bool holdsFreshFreeze() const { return freshFreeze_; }

    void startUp();
    void onPress(Qt::MouseButton button, int x, int y);
    void onMove(int x, int y);
    void onRelease(Qt::MouseButton button, int x, int y);
    void onPainted();
    void onKey(int key);
    void onExitPanelClicked();

    // Draws the outline from the drag's start to p with the not-merge pen on the window's surface.
    void toggleBand(Point p);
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

    MainWindow& mainWindow_;
    Platform& platform_;
    Selection selection_;
    bool releaseEndsPointerFrame_ = false;
    bool freshFreeze_ = false;
    std::optional<PendingRelease> pendingRelease_;
    void connectHandlers();
    // Runs a handler through the main window's guard.
    void guarded(const std::function<void()>& handler);
    BandLayer* bandLayer_ = nullptr;
};

}  // namespace pixalune
