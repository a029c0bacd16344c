// The capture flow: where a capture stands and everything that moves it on — the
// capture keys, the Selection button, the tray icon's clicks, Minimize, the capture
// command, and what the user does on the overlay (press, move, release, Escape).
// It shows its results through the two windows' views and reaches the system
// through the platform.
#pragma once

#include "application/main_window_view.h"
#include "application/selection_overlay_view.h"
#include "capture/capture_state.h"
#include "capture/selection.h"
#include "i18n/language_state.h"
#include "platform/platform.h"

namespace pixalune {

class CaptureFlow {
public:
    CaptureFlow(Platform& platform, LanguageState& language, MainWindowView& mainWindow);
    CaptureFlow(const CaptureFlow&) = delete;
    CaptureFlow& operator=(const CaptureFlow&) = delete;

    // The overlay, once it exists; nullptr when it goes.
    void attachOverlay(SelectionOverlayView* overlay) { overlay_ = overlay; }
    SelectionOverlayView* attachedOverlay() const { return overlay_; }

    CaptureState state() const { return state_; }
    // The rectangle being dragged, and the band drawn for it.
    const Selection& selection() const { return selection_; }
    // A grab is under way (it may wait on the desktop, running the loop meanwhile).
    bool captureInProgress() const { return capturesRunning_ > 0; }
    // The overlay shows a screen frozen since the last selection ended, which the
    // next selection may use.
    bool holdsFreshFreeze() const { return freshFreeze_; }
    // The next left tray click shows the main window afresh.
    bool firstShowPending() const { return firstShowPending_; }
    // The area of the held image that showing the window afresh cleared.
    const Rect& clearedArea() const { return clearedArea_; }

    // A capture is held and is still on the clipboard: what Save, Print and Invert need.
    bool heldImageReady();

    // At the start of the program: nothing held, the window waiting to be shown.
    void startUp();

    // Print (the whole screen) and Alt+Print (the window in front), from the keys
    // or the capture command.
    void onCaptureKey(CaptureCommand action);
    void onSelectionClicked();
    // `at`: where the tray host says the click was; none reads the pointer.
    void onTrayClicked(TrayClick click, TrayPoint at = std::nullopt);
    void onMinimizeClicked();
    // A second start on a desktop without tray icons: the window comes forward as a
    // left click on the icon would bring it, without freezing the screen.
    void onShowRequested();

    // On the overlay, in screen pixels.
    void onOverlayPress(Point p);
    void onOverlayMove(Point p);
    void onOverlayRelease(Point p);
    void onOverlayEscape();
    // A key on the overlay: Escape as above, any other does nothing.
    void onOverlayKey(int key);
    void onExitPanelClicked();

private:
    // The window tests set the scene through it, where reaching a state by its
    // transitions is not what they check.
    friend struct CaptureFlowScene;

    // Marks a grab as under way for its lifetime.
    class RunningCapture {
    public:
        explicit RunningCapture(int& count) : count_(count) { ++count_; }
        ~RunningCapture() { --count_; }
        RunningCapture(const RunningCapture&) = delete;
        RunningCapture& operator=(const RunningCapture&) = delete;

    private:
        int& count_;
    };

    SelectionOverlayView& overlay();
    void showCapture();
    void freezeScreenThroughClipboard();
    void openExitPanel(TrayPoint at);
    void showMainWindowAfresh();
    void beginSelection();
    void grabSelection();
    void returnToMainWindow();

    Platform& platform_;
    LanguageState& language_;
    MainWindowView& main_;
    SelectionOverlayView* overlay_ = nullptr;

    CaptureState state_ = CaptureState::Idle;
    Selection selection_{Point{}, Point{}, kNoPoint, kNoPoint};   // no band drawn yet
    bool freshFreeze_ = false;
    int capturesRunning_ = 0;
    bool firstShowPending_ = false;
    Rect clearedArea_;
};

}  // namespace pixalune
