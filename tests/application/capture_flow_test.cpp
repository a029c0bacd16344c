// The capture flow on the fake platform with fake windows: every way into and out of
// each capture state, and what each transition shows, grabs and leaves on the screen.
#include <gtest/gtest.h>

#include <stdexcept>

#include "application/capture_flow.h"
#include "application/flow_scene.h"
#include "application/key_codes.h"
#include "capture/grabber.h"
#include "support/fake_platform.h"

namespace pixalune::test {
namespace {

// Every pixel differs from its neighbours, so a shifted or flipped rectangle shows.
Rgb patternAt(int x, int y)
{
    return Rgb{static_cast<std::uint8_t>(x * 3 + y), static_cast<std::uint8_t>(y * 5 + 7),
               static_cast<std::uint8_t>((x * y) ^ 0x5A)};
}

enum class Event { Print, AltPrint, Selection, TrayLeft, TrayRight, ShowRequest, Minimize, Press, Move, Release, Escape };

constexpr Point kPressAt{10, 8};
constexpr Point kMoveTo{30, 20};

class CaptureFlowTest : public ::testing::Test, protected FlowScene {
protected:
    static constexpr int kScreenW = 64, kScreenH = 48;

    CaptureFlowTest()
    {
        fake.screenPixels = Bitmap(kScreenW, kScreenH, PixelFormat::Bgrx32);
        for (int y = 0; y < kScreenH; ++y)
            for (int x = 0; x < kScreenW; ++x) fake.screenPixels.setPixel(x, y, patternAt(x, y));
        fake.foreground = Rect{4, 5, 30, 25};
        flow.attachOverlay(&overlay);
        flow.startUp();
    }

    void apply(Event e)
    {
        switch (e) {
        case Event::Print: flow.onCaptureKey(CaptureCommand::Screen); break;
        case Event::AltPrint: flow.onCaptureKey(CaptureCommand::Window); break;
        case Event::Selection: flow.onSelectionClicked(); break;
        case Event::TrayLeft: flow.onTrayClicked(TrayClick::Left); break;
        case Event::TrayRight: flow.onTrayClicked(TrayClick::Right); break;
        case Event::ShowRequest: flow.onShowRequested(); break;
        case Event::Minimize: flow.onMinimizeClicked(); break;
        case Event::Press: flow.onOverlayPress(kPressAt); break;
        case Event::Move: flow.onOverlayMove(kMoveTo); break;
        case Event::Release: flow.onOverlayRelease(kMoveTo); break;
        case Event::Escape: flow.onOverlayKey(kEscape); break;
        }
    }
    void apply(std::initializer_list<Event> events)
    {
        for (Event e : events) apply(e);
    }

    // The usual road into a drag: the window shown from the tray, Selection, a press.
    void startDrag(Point at = kPressAt)
    {
        apply({Event::TrayLeft, Event::Selection});
        flow.onOverlayPress(at);
    }

};

// ---- the table of transitions ------------------------------------------------------------

struct Transition {
    const char* name;
    std::vector<Event> before;   // how the flow got where the event finds it
    Event event;
    CaptureState after;
    bool mainVisible;
    bool overlayVisible;
    int clipboardSets;           // grabs the event hands to the clipboard
};

class CaptureFlowTransitions : public CaptureFlowTest, public ::testing::WithParamInterface<Transition> {};

TEST_P(CaptureFlowTransitions, LeaveTheStateAndTheWindowsAsTheEventSays)
{
    const Transition& t = GetParam();
    for (Event e : t.before) apply(e);
    const int setsBefore = fake.clipboardSets;

    apply(t.event);

    EXPECT_EQ(flow.state(), t.after);
    EXPECT_EQ(mainView.visible, t.mainVisible);
    EXPECT_EQ(overlay.visible, t.overlayVisible);
    EXPECT_EQ(fake.clipboardSets - setsBefore, t.clipboardSets);
    EXPECT_FALSE(flow.captureInProgress());
}

using E = Event;
using S = CaptureState;
const Transition kTransitions[] = {
    // From the start: nothing held, both windows hidden.
    {"Start_Print_HoldsTheScreen", {}, E::Print, S::Held, true, false, 1},
    {"Start_AltPrint_HoldsTheWindow", {}, E::AltPrint, S::Held, true, false, 1},
    {"Start_Selection_AwaitsAPress", {}, E::Selection, S::AwaitingPress, false, true, 0},
    {"Start_TrayLeft_ShowsTheWindowHoldingNothing", {}, E::TrayLeft, S::Idle, true, false, 1},
    {"Start_TrayRight_OpensTheExitPanel", {}, E::TrayRight, S::Idle, false, true, 1},
    {"Start_ShowRequest_ShowsTheWindowHoldingNothing_WithoutAGrab", {}, E::ShowRequest, S::Idle, true, false, 0},
    {"Start_Minimize_StaysIdle", {}, E::Minimize, S::Idle, false, false, 0},
    {"Start_Move_DoesNothing", {}, E::Move, S::Idle, false, false, 0},
    {"Start_Release_DoesNothing", {}, E::Release, S::Idle, false, false, 0},
    // The exit panel: a press beside it minimizes, Escape goes back to the window.
    {"ExitPanel_Press_Minimizes", {E::TrayRight}, E::Press, S::Idle, false, false, 0},
    {"ExitPanel_Escape_ShowsTheWindow", {E::TrayRight}, E::Escape, S::Held, true, false, 0},
    // Awaiting the press.
    {"Awaiting_Press_StartsTheDrag", {E::TrayLeft, E::Selection}, E::Press, S::Dragging, false, true, 0},
    {"Awaiting_Move_DoesNothing", {E::TrayLeft, E::Selection}, E::Move, S::AwaitingPress, false, true, 0},
    {"Awaiting_Release_DoesNothing", {E::TrayLeft, E::Selection}, E::Release, S::AwaitingPress, false, true, 0},
    {"Awaiting_Escape_ReturnsToTheWindow", {E::TrayLeft, E::Selection}, E::Escape, S::Held, true, false, 0},
    {"Awaiting_Print_HoldsTheScreenUnderTheOverlay", {E::TrayLeft, E::Selection}, E::Print, S::Held, true, true, 1},
    {"Awaiting_TrayRight_KeepsAwaiting", {E::TrayLeft, E::Selection}, E::TrayRight, S::AwaitingPress, false, true, 1},
    {"Awaiting_Selection_AwaitsAgain", {E::TrayLeft, E::Selection}, E::Selection, S::AwaitingPress, false, true, 0},
    // Dragging.
    {"Dragging_Release_GrabsTheRectangle", {E::TrayLeft, E::Selection, E::Press, E::Move}, E::Release, S::Held, true, false, 1},
    {"Dragging_ReleaseWithoutMove_GrabsNothing", {E::TrayLeft, E::Selection, E::Press}, E::Release, S::Held, true, false, 0},
    {"Dragging_Move_KeepsDragging", {E::TrayLeft, E::Selection, E::Press, E::Move}, E::Move, S::Dragging, false, true, 0},
    {"Dragging_Press_KeepsDragging", {E::TrayLeft, E::Selection, E::Press, E::Move}, E::Press, S::Dragging, false, true, 0},
    {"Dragging_Escape_ReturnsToTheWindow", {E::TrayLeft, E::Selection, E::Press, E::Move}, E::Escape, S::Held, true, false, 0},
    // Holding a capture.
    {"Held_Press_DoesNothing", {E::Print}, E::Press, S::Held, true, false, 0},
    {"Held_Release_DoesNothing", {E::Print}, E::Release, S::Held, true, false, 0},
    {"Held_Selection_AwaitsAPress", {E::Print}, E::Selection, S::AwaitingPress, false, true, 0},
    {"Held_Minimize_HoldsNothing", {E::Print}, E::Minimize, S::Idle, false, false, 0},
    {"Held_TrayLeft_OnlyFreezesTheScreen", {E::Print}, E::TrayLeft, S::Held, true, false, 1},
    {"Held_PrintAgain_HoldsTheNewScreen", {E::Print}, E::Print, S::Held, true, false, 1},
    {"Held_ShowRequest_KeepsTheCapture", {E::Print}, E::ShowRequest, S::Held, true, false, 0},
    {"Shown_Minimize_HoldsNothing", {E::TrayLeft}, E::Minimize, S::Idle, false, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, CaptureFlowTransitions, ::testing::ValuesIn(kTransitions),
                         [](const ::testing::TestParamInfo<Transition>& info) { return std::string(info.param.name); });

// ---- the capture keys ---------------------------------------------------------------------

TEST_F(CaptureFlowTest, CaptureKeys_ShowTheClipboardsPictureAndFocusSave)
{
    const struct {
        Event key;
        Rect area;
    } cases[] = {{Event::Print, Rect{0, 0, kScreenW, kScreenH}}, {Event::AltPrint, Rect{4, 5, 30, 25}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key == Event::Print ? "Print" : "Alt+Print");
        overlay.exitVisible = true;
        mainView.helpVisible = true;
        mainView.bannerVisible = true;
        mainView.focus.clear();
        apply(c.key);
        const Bitmap expected = fake.grab(c.area);
        EXPECT_EQ(fake.clipboardPicture, expected);
        EXPECT_EQ(mainView.held, expected);
        EXPECT_FALSE(overlay.exitVisible);
        EXPECT_FALSE(mainView.helpVisible);
        EXPECT_FALSE(mainView.bannerVisible);
        EXPECT_EQ(mainView.focus, "save");
        EXPECT_FALSE(flow.firstShowPending());
        EXPECT_EQ(log.back(), "main.prepareSave");
    }
}

TEST_F(CaptureFlowTest, CaptureKeys_LeaveTheFocusWhereItIs_WhenSaveIsDisabled)
{
    mainView.saveEnabled = false;
    apply(Event::Print);
    EXPECT_EQ(mainView.focus, "");
}

TEST_F(CaptureFlowTest, CaptureKeys_DrawThePointer_OnlyWhenWithCursorIsTicked)
{
    fake.cursor = CursorImage{Point{3, 3}, Point{0, 0}, 2, 2, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (bool ticked : {false, true}) {
        SCOPED_TRACE(ticked);
        mainView.withCursor = ticked;
        apply(Event::Print);
        EXPECT_EQ(mainView.held.pixel(3, 3) == (Rgb{255, 255, 255}), ticked);
        EXPECT_EQ(mainView.held.pixel(10, 10), patternAt(10, 10));
    }
}

TEST_F(CaptureFlowTest, CaptureKeys_ClearTheAreaTheFirstShowingCleared_BeforeLoading)
{
    fake.clipboardLocked = false;
    apply(Event::TrayLeft);
    ASSERT_EQ(flow.clearedArea(), (Rect{0, 0, 120, 90}));
    log.clear();
    apply(Event::Print);
    const std::vector<std::string> expected{"main.show", "front", "main.clear", "main.picture", "main.prepareSave"};
    EXPECT_EQ(log, expected);
}

TEST_F(CaptureFlowTest, CaptureKeys_ClearNothing_WhileTheClearedAreaIsEmpty)
{
    apply(Event::Print);
    for (const std::string& call : log) EXPECT_NE(call, "main.clear");
}

TEST_F(CaptureFlowTest, CaptureKeys_CountAsACaptureInProgress_OnlyWhileGrabbing)
{
    std::vector<bool> duringGrab;
    fake.onGrab = [&](const Rect&) { duringGrab.push_back(flow.captureInProgress()); };
    apply(Event::Print);
    fake.onGrab = [&](const Rect&) {
        duringGrab.push_back(flow.captureInProgress());
        throw std::runtime_error("refused");
    };
    EXPECT_THROW(apply(Event::AltPrint), std::runtime_error);
    EXPECT_EQ(duringGrab, (std::vector<bool>{true, true}));
    EXPECT_FALSE(flow.captureInProgress());
}

// ---- the Selection button -----------------------------------------------------------------

TEST_F(CaptureFlowTest, Selection_StartsTheCommand_AndForgetsTheLastDrag)
{
    startDrag();
    apply({Event::Move, Event::Release});
    language.switchedLast = true;
    mainView.aboutVisible = mainView.helpVisible = mainView.bannerVisible = true;
    log.clear();

    apply(Event::Selection);

    EXPECT_FALSE(language.switchedLast);
    EXPECT_FALSE(mainView.aboutVisible);
    EXPECT_FALSE(mainView.helpVisible);
    EXPECT_FALSE(mainView.bannerVisible);
    EXPECT_EQ(flow.selection().start, (Point{0, 0}));
    EXPECT_EQ(flow.selection().end, (Point{0, 0}));
    EXPECT_EQ(flow.selection().current, kNoPoint);
    EXPECT_EQ(flow.selection().bandEnd, kNoPoint);
    // The main window goes, the queued events run, then the overlay comes.
    EXPECT_EQ(log, (std::vector<std::string>{"main.hide", "overlay.show"}));
    EXPECT_EQ(fake.processMessagesCalls > 0, true);
}

TEST_F(CaptureFlowTest, Selection_ErasesABandAnEscapedDragLeft)
{
    startDrag();
    apply({Event::Move, Event::Escape});
    ASSERT_EQ(overlay.bandsLeft().size(), 1u);
    apply(Event::Selection);
    EXPECT_TRUE(overlay.bandsLeft().empty());
}

// Where the desktop takes every picture, the overlay's screen is frozen before it shows.
TEST_F(CaptureFlowTest, Selection_FreezesTheScreenFirst_WhereTheDesktopTakesTheGrabs)
{
    fake.desktopTakesGrabs = true;
    std::vector<bool> duringGrab;
    fake.onGrab = [&](const Rect&) { duringGrab.push_back(flow.captureInProgress()); };
    apply(Event::Selection);
    EXPECT_EQ(duringGrab, std::vector<bool>{true});
    EXPECT_FALSE(flow.captureInProgress());
    EXPECT_EQ(overlay.freezes, 1);
    EXPECT_EQ(overlay.frozen, fake.screenPixels);
    EXPECT_TRUE(flow.holdsFreshFreeze());
    // Still fresh: the next click uses it.
    apply(Event::Selection);
    EXPECT_EQ(overlay.freezes, 1);
    // Used by a selection: the next one freezes again.
    apply(Event::Escape);
    EXPECT_FALSE(flow.holdsFreshFreeze());
    apply(Event::Selection);
    EXPECT_EQ(overlay.freezes, 2);
}

TEST_F(CaptureFlowTest, Selection_FreezesNothing_WhereTheProgramGrabsItself)
{
    apply(Event::Selection);
    EXPECT_EQ(overlay.freezes, 0);
}

TEST_F(CaptureFlowTest, Selection_WhoseFreezeFails_GoesBackToTheStateBefore_WithTheError)
{
    fake.desktopTakesGrabs = true;
    apply(Event::Print);
    fake.onGrab = [](const Rect&) { throw std::runtime_error("refused"); };
    EXPECT_THROW(apply(Event::Selection), std::runtime_error);
    EXPECT_EQ(flow.state(), CaptureState::Held);
    EXPECT_TRUE(mainView.visible);
    EXPECT_FALSE(overlay.visible);
    EXPECT_FALSE(flow.captureInProgress());
}

// ---- the drag --------------------------------------------------------------------------------

TEST_F(CaptureFlowTest, Drag_BandFollowsThePointer_AndIsGoneAfterTheRelease)
{
    startDrag(Point{5, 6});
    flow.onOverlayMove(Point{20, 15});
    EXPECT_EQ(overlay.bandsLeft(), (std::vector<std::pair<Point, Point>>{{Point{5, 6}, Point{20, 15}}}));
    flow.onOverlayMove(Point{25, 30});
    EXPECT_EQ(overlay.bandsLeft(), (std::vector<std::pair<Point, Point>>{{Point{5, 6}, Point{25, 30}}}));
    EXPECT_EQ(flow.selection().bandEnd, (Point{25, 30}));
    flow.onOverlayRelease(Point{25, 30});
    EXPECT_TRUE(overlay.bandsLeft().empty());
    EXPECT_EQ(flow.selection().bandEnd, kNoPoint);
}

TEST_F(CaptureFlowTest, Drag_Release_GrabsFromThePressToTheRelease_AfterTheBandIsOffTheScreen)
{
    startDrag(Point{5, 6});
    flow.onOverlayMove(Point{20, 15});
    const int flushesBefore = fake.displayFlushes;
    fake.onGrab = [&](const Rect&) { EXPECT_GT(fake.displayFlushes, flushesBefore); };
    log.clear();

    flow.onOverlayRelease(Point{21, 16});

    const Bitmap expected = GrabSelection(fake, Point{5, 6}, Point{21, 16});
    EXPECT_EQ(fake.clipboardPicture, expected);
    EXPECT_EQ(mainView.held, expected);
    EXPECT_EQ(mainView.heldSize, (Extent{expected.width(), expected.height()}));
    EXPECT_EQ(fake.sleeps, (std::vector<int>{200}));
    const std::vector<std::string> expectedCalls{"main.picture", "main.prepareSave", "main.show", "overlay.hide"};
    EXPECT_EQ(log, expectedCalls);
}

TEST_F(CaptureFlowTest, Drag_Release_CutsFromTheFrozenScreen_WhereTheDesktopTakesTheGrabs)
{
    fake.desktopTakesGrabs = true;
    apply(Event::Selection);
    // The screen changes under the overlay: the selection is what was frozen.
    const Bitmap frozen = overlay.frozen;
    fake.screenPixels.fillRect(Rect{0, 0, kScreenW, kScreenH}, Rgb{1, 2, 3});
    int grabs = 0;
    fake.onGrab = [&](const Rect&) { ++grabs; };
    flow.onOverlayPress(Point{5, 6});
    flow.onOverlayMove(Point{20, 15});
    flow.onOverlayRelease(Point{20, 15});
    EXPECT_EQ(grabs, 0);
    EXPECT_EQ(fake.clipboardPicture, CutSelection(frozen, Point{5, 6}, Point{20, 15}));
}

// The main window, hidden by the click, must be gone from the desktop's picture: its
// hiding is sent and given time to leave the screen before the picture is asked for.
TEST_F(CaptureFlowTest, Selection_WhereTheDesktopTakesTheGrabs_FreezesOnlyOnceTheWindowHasLeft)
{
    fake.desktopTakesGrabs = true;
    apply(Event::Print);
    fake.sleeps.clear();
    const int flushesBefore = fake.displayFlushes;
    int grabs = 0;
    fake.onGrab = [&](const Rect&) {
        ++grabs;
        EXPECT_FALSE(mainView.visible);
        EXPECT_GT(fake.displayFlushes, flushesBefore);
        EXPECT_EQ(fake.sleeps, (std::vector<int>{300}));
    };
    apply(Event::Selection);
    EXPECT_EQ(grabs, 1);
    EXPECT_EQ(overlay.frozen, fake.screenPixels);
}

TEST_F(CaptureFlowTest, Drag_ReleaseWithoutAnArea_GrabsNothing)
{
    const struct {
        const char* what;
        Point move, release;
    } cases[] = {
        {"back on the press point's row", Point{20, 15}, Point{20, 8}},
        {"back on the press point's column", Point{20, 15}, Point{10, 15}},
        {"moved only along the row", Point{20, 8}, Point{20, 15}},
        {"moved only along the column", Point{10, 15}, Point{20, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startDrag(Point{10, 8});
        flow.onOverlayMove(c.move);
        const Bitmap onClipboard = fake.clipboardPicture;
        const int setsBefore = fake.clipboardSets;
        const int flushesBefore = fake.displayFlushes;
        fake.sleeps.clear();
        flow.onOverlayRelease(c.release);
        // The last capture stays on the clipboard: an empty one would have cleared it.
        EXPECT_EQ(fake.clipboardSets, setsBefore);
        EXPECT_TRUE(fake.clipboardHas);
        EXPECT_EQ(fake.clipboardPicture, onClipboard);
        EXPECT_EQ(fake.displayFlushes, flushesBefore);
        EXPECT_TRUE(fake.sleeps.empty());
        EXPECT_EQ(flow.state(), CaptureState::Held);
        EXPECT_FALSE(overlay.visible);
    }
}

// ---- the tray icon ---------------------------------------------------------------------

TEST_F(CaptureFlowTest, TrayLeft_ShowsTheWindowAfreshOnce_ThenOnlyBringsItForward)
{
    mainView.bannerVisible = false;
    overlay.exitVisible = true;
    apply(Event::TrayLeft);
    EXPECT_TRUE(mainView.visible);
    EXPECT_TRUE(mainView.bannerVisible);
    EXPECT_FALSE(overlay.exitVisible);
    EXPECT_EQ(mainView.focus, "selection");
    EXPECT_EQ(flow.clearedArea(), (Rect{0, 0, 120, 90}));
    ASSERT_EQ(mainView.held.width(), 120);
    ASSERT_EQ(mainView.held.height(), 90);
    EXPECT_EQ(mainView.held.pixel(119, 89), FakeMainWindowView::kCleared);
    EXPECT_FALSE(flow.firstShowPending());
    EXPECT_EQ(overlay.frozen, fake.screenPixels);

    mainView.visible = false;
    log.clear();
    apply(Event::TrayLeft);
    EXPECT_FALSE(mainView.visible);
    EXPECT_EQ(log, (std::vector<std::string>{"overlay.freeze", "front"}));
}

TEST_F(CaptureFlowTest, ShowRequest_ShowsTheWindowAfreshOnce_ThenOnlyBringsItForward_FreezingNothing)
{
    mainView.bannerVisible = false;
    apply(Event::ShowRequest);
    EXPECT_TRUE(mainView.visible);
    EXPECT_TRUE(mainView.bannerVisible);
    EXPECT_EQ(mainView.focus, "selection");
    EXPECT_EQ(mainView.held.pixel(119, 89), FakeMainWindowView::kCleared);
    EXPECT_FALSE(flow.firstShowPending());
    EXPECT_EQ(fake.clipboardSets, 0);
    EXPECT_FALSE(overlay.visible);

    mainView.visible = false;
    log.clear();
    apply(Event::ShowRequest);
    EXPECT_EQ(log, (std::vector<std::string>{"front"}));
    EXPECT_EQ(fake.clipboardSets, 0);
}

TEST_F(CaptureFlowTest, TrayLeft_ShowsAfreshAgain_AfterMinimize)
{
    apply({Event::TrayLeft, Event::Minimize});
    EXPECT_TRUE(flow.firstShowPending());
    mainView.bannerVisible = false;
    apply(Event::TrayLeft);
    EXPECT_TRUE(mainView.bannerVisible);
    EXPECT_EQ(flow.clearedArea(), (Rect{0, 0, 195, 145}));
}

TEST_F(CaptureFlowTest, TrayRight_PlacesTheExitPanelAtTheClick_OrAtThePointer)
{
    fake.pointer = Point{40, 30};
    apply(Event::TrayRight);
    // At the pointer its bottom-right corner is there, wherever that leaves it.
    EXPECT_EQ(overlay.exitTopLeft, (Point{40 - 121, 30 - 27}));
    EXPECT_TRUE(overlay.exitVisible);
    EXPECT_TRUE(overlay.arrowCursor);
    EXPECT_EQ(log, (std::vector<std::string>{"overlay.freeze", "overlay.show", "front", "overlay.raise"}));

    flow.onTrayClicked(TrayClick::Right, Point{500, 300});
    EXPECT_EQ(overlay.exitTopLeft, (Point{500 - 121, 300 - 27}));
}

// Where the tray host says the click was, the panel is moved as little as keeps it
// whole on the overlay, counted in the overlay's units.
TEST_F(CaptureFlowTest, TheExitPanelAtATrayClick_IsKeptWholeOnTheOverlay)
{
    const struct {
        const char* name;
        Point click;
        int pixelsPerUnit;
        Point topLeft;
    } cases[] = {
        {"inside", Point{300, 200}, 1, Point{179, 173}},
        {"top edge", Point{50, 2}, 1, Point{0, 0}},
        {"beyond the bottom right", Point{700, 500}, 1, Point{640 - 121, 480 - 27}},
        {"exactly the bottom right", Point{640, 480}, 1, Point{640 - 121, 480 - 27}},
        {"scaled twice", Point{601, 401}, 2, Point{300 - 121, 200 - 27}},
        {"scaled twice, beyond", Point{1400, 1000}, 2, Point{640 - 121, 480 - 27}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        overlay.pixelsPerUnit = c.pixelsPerUnit;
        flow.onTrayClicked(TrayClick::Right, c.click);
        EXPECT_EQ(overlay.exitTopLeft, c.topLeft);
        apply(Event::Escape);
    }
}

TEST_F(CaptureFlowTest, ExitPanel_PressBesideIt_GivesTheCrossBack_AndMinimizes)
{
    apply(Event::TrayRight);
    apply(Event::Press);
    EXPECT_FALSE(overlay.arrowCursor);
    EXPECT_FALSE(overlay.visible);
    EXPECT_TRUE(flow.firstShowPending());
    EXPECT_EQ(mainView.heldSize, (Extent{195, 145}));
}

// The capture command reaches Selection with no left click in between: from the
// start, where the overlay's panel is as it was made (shown), and after the exit
// panel's dismissal, which leaves the panel up on the hidden overlay.
TEST_F(CaptureFlowTest, Selection_ShowsTheOverlayWithoutTheExitPanel_HoweverItIsReached)
{
    const std::vector<Event> roads[] = {{}, {Event::TrayRight, Event::Press}, {Event::TrayRight}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.size());
        overlay.exitVisible = true;
        for (Event e : road) apply(e);
        apply(Event::Selection);
        EXPECT_TRUE(overlay.visible);
        EXPECT_FALSE(overlay.exitVisible);
        apply(Event::Escape);
    }
}

TEST_F(CaptureFlowTest, ExitPanel_EndsTheProgram_OnlyWhileItIsShown)
{
    flow.onExitPanelClicked();
    EXPECT_FALSE(mainView.ended);
    apply(Event::TrayRight);
    flow.onExitPanelClicked();
    EXPECT_TRUE(mainView.ended);
}

// Only Escape acts on the overlay: Return, space, a letter and Qt's own code for
// Escape leave every state as it was.
TEST_F(CaptureFlowTest, OtherKeysOnTheOverlay_ChangeNothing)
{
    const struct {
        const char* name;
        std::vector<Event> before;
        CaptureState state;
    } cases[] = {
        {"exit panel", {Event::TrayRight}, CaptureState::Idle},
        {"awaiting a press", {Event::TrayLeft, Event::Selection}, CaptureState::AwaitingPress},
        {"dragging", {Event::TrayLeft, Event::Selection, Event::Press, Event::Move}, CaptureState::Dragging},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (Event e : c.before) apply(e);
        for (int key : {13, 32, 65, 0x01000000}) flow.onOverlayKey(key);
        EXPECT_EQ(flow.state(), c.state);
        EXPECT_TRUE(overlay.visible);
        apply(Event::Escape);
        EXPECT_FALSE(overlay.visible);
    }
}

// ---- Minimize -----------------------------------------------------------------------------

TEST_F(CaptureFlowTest, Minimize_LeavesABlackPictureSmallerThanTheScrollBox_AndGivesMemoryBack)
{
    const struct {
        Extent scrollBox, held;
    } cases[] = {{Extent{200, 150}, Extent{195, 145}}, {Extent{3, 7}, Extent{0, 2}}, {Extent{5, 5}, Extent{0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scrollBox.width);
        apply(Event::Print);
        language.switchedLast = true;
        mainView.aboutVisible = true;
        mainView.scrollBox = c.scrollBox;
        log.clear();
        apply(Event::Minimize);
        EXPECT_EQ(mainView.heldSize, c.held);
        EXPECT_EQ(mainView.held.width(), c.held.width);
        EXPECT_EQ(mainView.held.height(), c.held.height);
        if (c.held.width > 0 && c.held.height > 0) {
            EXPECT_EQ(mainView.held.pixel(0, 0), (Rgb{0, 0, 0}));
            EXPECT_EQ(mainView.held.pixel(c.held.width - 1, c.held.height - 1), (Rgb{0, 0, 0}));
        }
        EXPECT_FALSE(language.switchedLast);
        EXPECT_FALSE(mainView.aboutVisible);
        // Memory is given back before the window goes.
        EXPECT_EQ(log, (std::vector<std::string>{"main.blacken", "main.releaseMemory", "main.hide"}));
    }
}

}  // namespace
}  // namespace pixalune::test
