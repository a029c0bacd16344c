#include "application/capture_flow.h"

#include <algorithm>
#include <stdexcept>

#include "application/command_start.h"
#include "application/key_codes.h"
#include "capture/grabber.h"

namespace pixalune {

namespace {

// The pause after a selection is grabbed, before the window comes back with it.
constexpr int kAfterSelectionGrabMs = 200;
// How long a window the program hides may stay on the desktop's pictures: GNOME and
// KDE take a fraction of a second to compose the screen without it (their closing
// animations last 150 to 250 ms).
constexpr int kHiddenWindowLeavesScreenMs = 300;
// Minimize leaves a black picture this much smaller than the scroll box on each side.
constexpr int kMinimizedImageMargin = 5;

// The rectangle from the drag's start to its end holds at least one pixel.
bool hasArea(const Selection& s) { return s.end.x != s.start.x && s.end.y != s.start.y; }

}  // namespace

CaptureFlow::CaptureFlow(Platform& platform, LanguageState& language, MainWindowView& mainWindow)
    : platform_(platform), language_(language), main_(mainWindow)
{
}

SelectionOverlayView& CaptureFlow::overlay()
{
    if (!overlay_) throw std::logic_error("the overlay is not there");
    return *overlay_;
}

bool CaptureFlow::heldImageReady()
{
    return state_ == CaptureState::Held && platform_.clipboard().hasBitmap();
}

void CaptureFlow::startUp() { firstShowPending_ = true; }

// ---- the capture keys ----------------------------------------------------------

// A capture from a key, from start to end: the screen or the window in front is
// grabbed (with the pointer when "with cursor" is ticked), goes to the clipboard,
// and the window shows what the clipboard now holds, ready to be saved.
void CaptureFlow::onCaptureKey(CaptureCommand action)
{
    const bool withCursor = main_.withCursorChecked();
    const RunningCapture running(capturesRunning_);
    Screen& screen = platform_.screen();
    Bitmap capture = action == CaptureCommand::Screen ? GrabWholeScreen(screen, withCursor)
                                                            : GrabForegroundWindow(screen, withCursor).bitmap;
    HandOverToClipboard(platform_.clipboard(), std::move(capture));
    showCapture();
    state_ = CaptureState::Held;
    main_.focusSaveButton();
}

// After either grab: the window comes forward with the capture as its held image.
void CaptureFlow::showCapture()
{
    main_.hideHelpPanel();
    firstShowPending_ = false;
    main_.showAndActivate();
    main_.bringProgramToFront();
    main_.setBannerVisible(false);
    if (overlay_) overlay_->setExitPanelVisible(false);
    // An empty area clears nothing, and gives a control without a picture none.
    const Rect& area = clearedArea_;
    if (area.left < area.right && area.top < area.bottom) main_.clearHeldImage(area, platform_.screen().format());
    Clipboard& clipboard = platform_.clipboard();
    if (clipboard.hasBitmap()) main_.showHeldImage(clipboard.bitmap());
    main_.prepareSaveBuffersSoon();
}

// ---- the Selection button --------------------------------------------------------

// Hands the screen over to the overlay for a drag.
void CaptureFlow::onSelectionClicked()
{
    beginCommand(language_, main_);
    main_.setBannerVisible(false);
    const CaptureState before = state_;
    state_ = CaptureState::AwaitingPress;
    beginSelection();
    // The exit panel belongs to the tray's right click; the capture command reaches
    // the overlay without the left click that would otherwise have put it away.
    overlay().setExitPanelVisible(false);
    main_.hideWindow();
    platform_.process().processMessages();
    // Where only the desktop takes pictures, a grab under the overlay would show the
    // overlay: the screen is frozen first, once the main window is out of the way.
    if (platform_.screen().grabsThroughDesktop() && !freshFreeze_) {
        try {
            const RunningCapture running(capturesRunning_);
            // The desktop pictures the screen as it last composed it, and a closing
            // window fades out first: the window just hidden is given the time to leave.
            platform_.process().flushDisplay();
            platform_.process().sleep(kHiddenWindowLeavesScreenMs);
            overlay().showFrozenScreen(GrabWholeScreen(platform_.screen(), false));
            freshFreeze_ = true;
        } catch (...) {
            // Refused or failed: back to where the button was pressed, with the error.
            state_ = before;
            main_.showAndActivate();
            throw;
        }
    }
    overlay().showAndActivate();
}

// Ready for a new drag: a band an earlier drag left on a still visible overlay is
// erased, the points forgotten.
void CaptureFlow::beginSelection()
{
    if (!isSentinel(selection_.bandEnd)) overlay().toggleBand(selection_.start, selection_.bandEnd);
    selection_.start = Point{0, 0};
    selection_.end = Point{0, 0};
    selection_.bandEnd = kNoPoint;
    selection_.current = kNoPoint;
}

// ---- the tray icon -------------------------------------------------------------------

void CaptureFlow::onTrayClicked(TrayClick click, TrayPoint at)
{
    freezeScreenThroughClipboard();
    if (click == TrayClick::Right) {
        openExitPanel(at);
        return;
    }
    if (!firstShowPending_) {
        main_.bringProgramToFront();
        return;
    }
    showMainWindowAfresh();
}

void CaptureFlow::onShowRequested()
{
    if (!firstShowPending_) {
        main_.bringProgramToFront();
        return;
    }
    showMainWindowAfresh();
}

// Freezes the screen for the overlay: a screenshot, without the pointer, through the clipboard.
void CaptureFlow::freezeScreenThroughClipboard()
{
    Clipboard& clipboard = platform_.clipboard();
    HandOverToClipboard(clipboard, GrabWholeScreen(platform_.screen(), false));
    overlay().showFrozenScreen(clipboard.bitmap());
    freshFreeze_ = true;
}

// The exit panel over the frozen screen, its bottom-right corner where the tray
// host says the click was, else at the pointer.
void CaptureFlow::openExitPanel(TrayPoint at)
{
    SelectionOverlayView& view = overlay();
    const Extent panel = view.exitPanelSize();
    if (at) {
        // Kept whole on the overlay: a host's panel at the top of the screen would
        // otherwise push it above the edge.
        const Point corner = view.unitHolding(*at);
        const Extent area = view.areaInUnits();
        view.moveExitPanel(Point{std::max(0, std::min(corner.x - panel.width, area.width - panel.width)),
                                 std::max(0, std::min(corner.y - panel.height, area.height - panel.height))});
    } else {
        const Point corner = platform_.screen().cursorPosition();
        view.moveExitPanel(Point{corner.x - panel.width, corner.y - panel.height});
    }
    view.setExitPanelVisible(true);
    view.useArrowCursor();
    view.showAndActivate();
    main_.bringProgramToFront();
    view.raiseWindow();
}

// The first showing after start-up or Minimize: the banner, an empty held image.
void CaptureFlow::showMainWindowAfresh()
{
    firstShowPending_ = false;
    const Extent held = main_.heldImageSize();
    clearedArea_ = Rect{0, 0, held.width, held.height};
    main_.showAndActivate();
    main_.bringProgramToFront();
    main_.setBannerVisible(true);
    overlay().setExitPanelVisible(false);
    main_.clearHeldImage(clearedArea_, platform_.screen().format());
    main_.focusSelectionButton();
    platform_.process().processMessages();
}

// ---- Minimize ------------------------------------------------------------------------

void CaptureFlow::onMinimizeClicked()
{
    beginCommand(language_, main_);
    const Extent box = main_.scrollBoxSize();
    const Extent size{std::max(box.width - kMinimizedImageMargin, 0), std::max(box.height - kMinimizedImageMargin, 0)};
    main_.blackenHeldImage(size, platform_.screen().format());
    // Back in the tray, the program may wait there for hours. Done before the window
    // goes, so that whoever sees it gone sees the memory given back.
    main_.releaseIdleMemory();
    main_.hideWindow();
    state_ = CaptureState::Idle;
    firstShowPending_ = true;
}

// ---- the overlay ---------------------------------------------------------------------

void CaptureFlow::onOverlayPress(Point p)
{
    if (state_ == CaptureState::AwaitingPress) {
        state_ = CaptureState::Dragging;
        selection_.start = p;
    }
    if (state_ == CaptureState::Idle) {
        // The exit panel's dismissal.
        SelectionOverlayView& view = overlay();
        view.useCrossCursor();
        view.hideWindow();
        onMinimizeClicked();
    }
}

// The band follows the pointer: drawn to the new corner, then erased at the old one.
void CaptureFlow::onOverlayMove(Point p)
{
    if (state_ != CaptureState::Dragging) return;
    Selection& s = selection_;
    s.current = p;
    if (!isSentinel(s.current)) overlay().toggleBand(s.start, s.current);
    if (!isSentinel(s.bandEnd)) overlay().toggleBand(s.start, s.bandEnd);
    s.bandEnd = s.current;
}

void CaptureFlow::onOverlayRelease(Point p)
{
    if (state_ != CaptureState::Dragging) return;
    Selection& s = selection_;
    s.end = p;
    state_ = CaptureState::Held;
    if (!isSentinel(s.bandEnd)) {
        overlay().toggleBand(s.start, s.bandEnd);
        s.bandEnd = kNoPoint;
    }
    const bool moved = !isSentinel(s.current) && s.current.x != s.start.x && s.current.y != s.start.y;
    // A release on the press point's row or column after an off-axis move would
    // grab an empty rectangle: it is treated like a release without a move.
    if (moved && hasArea(s)) grabSelection();
    returnToMainWindow();
}

void CaptureFlow::grabSelection()
{
    // The erased band must be on the screen before the screen is read.
    Process& process = platform_.process();
    process.flushDisplay();
    Screen& screen = platform_.screen();
    Clipboard& clipboard = platform_.clipboard();
    const Selection& s = selection_;
    HandOverToClipboard(clipboard, screen.grabsThroughDesktop() ? CutSelection(overlay().frozenScreenPicture(), s.start, s.end)
                                                                : GrabSelection(screen, s.start, s.end));
    process.sleep(kAfterSelectionGrabMs);
    process.processMessages();
    if (clipboard.hasBitmap()) main_.showHeldImageAtItsSize(clipboard.bitmap());
    main_.prepareSaveBuffersSoon();
    process.processMessages();
}

void CaptureFlow::onOverlayEscape()
{
    state_ = CaptureState::Held;
    returnToMainWindow();
}

void CaptureFlow::returnToMainWindow()
{
    freshFreeze_ = false;
    main_.showAndActivate();
    overlay().hideWindow();
}

void CaptureFlow::onOverlayKey(int key)
{
    if (key == kEscape) onOverlayEscape();
}

void CaptureFlow::onExitPanelClicked()
{
    if (!overlay().exitPanelVisible()) return;
    main_.endProgram();
}

}  // namespace pixalune
