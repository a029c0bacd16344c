// The overlay's handlers and the capture state machine, through the windows on
// the fake platform.
#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QTest>
#include <random>

#include "capture/band_buffer.h"
#include "capture/grabber.h"
#include "errors/errors.h"
#include "overlay_fixture.h"
#include "support/capture_flow_scene.h"

namespace pixalune::test {
namespace {

const Point kSentinel{BandSentinel, BandSentinel};

enum class Action { Press, Move, Release, Escape };

const char* name(Action a)
{
    switch (a) {
    case Action::Press: return "press";
    case Action::Move: return "move";
    case Action::Release: return "release";
    case Action::Escape: return "escape";
    }
    return "?";
}

const char* name(CaptureState s)
{
    switch (s) {
    case CaptureState::Idle: return "CaptureState::Idle";
    case CaptureState::AwaitingPress: return "CaptureState::AwaitingPress";
    case CaptureState::Dragging: return "CaptureState::Dragging";
    case CaptureState::Held: return "CaptureState::Held";
    }
    return "?";
}

class OverlayTest : public OverlayFixture {
protected:
    // The overlay up over the frozen screen in the given state; in CaptureState::Dragging a
    // band runs from (5, 5) to (20, 15).
    void enter(CaptureState s)
    {
        startSelection();
        ASSERT_EQ(window->captureFlow().state(), CaptureState::AwaitingPress);
        if (s == CaptureState::Dragging) {
            overlay->onPress(Qt::LeftButton, 5, 5);
            overlay->onMove(20, 15);
        } else {
            CaptureFlowScene::setState(window->captureFlow(), s);
        }
    }

    void act(Action a, int x, int y)
    {
        switch (a) {
        case Action::Press: overlay->onPress(Qt::LeftButton, x, y); break;
        case Action::Move: overlay->onMove(x, y); break;
        case Action::Release: overlay->onRelease(Qt::LeftButton, x, y); break;
        case Action::Escape: overlay->onKey(27); break;
        }
    }

    // What the window shows: the band complements the frozen picture.
    QImage surface()
    {
        flushPaints();
        auto* image = dynamic_cast<QImage*>(overlay->backingStore()->paintDevice());
        return image ? image->copy(0, 0, kScreenW, kScreenH) : QImage();
    }

    // Pixels of the surface that differ from the picture with the band applied.
    int surfaceMismatches(const BandBuffer& band)
    {
        const QImage shown = surface();
        EXPECT_FALSE(shown.isNull());
        if (shown.isNull()) return -1;
        int mismatches = 0;
        for (int y = 0; y < kScreenH; ++y)
            for (int x = 0; x < kScreenW; ++x) {
                const Rgb p = patternAt(x, y);
                QRgb expected = qRgb(p.r, p.g, p.b);
                if (band.isSet(x, y)) expected = qRgb(255 - p.r, 255 - p.g, 255 - p.b);
                if ((shown.pixel(x, y) & 0xFFFFFF) != (expected & 0xFFFFFF)) ++mismatches;
            }
        return mismatches;
    }
};

// ---- the capture state machine -----------------------------------------------

struct TransitionCase {
    const char* event;
    CaptureState from;
    CaptureState to;
};

TEST_F(OverlayTest, CaptureStateTransitions_FollowTheTableForEveryStartingState)
{
    const TransitionCase cases[] = {
        {"Selection button", CaptureState::Idle, CaptureState::AwaitingPress},      {"Selection button", CaptureState::AwaitingPress, CaptureState::AwaitingPress},
        {"Selection button", CaptureState::Dragging, CaptureState::AwaitingPress},  {"Selection button", CaptureState::Held, CaptureState::AwaitingPress},
        {"press", CaptureState::AwaitingPress, CaptureState::Dragging},             {"release", CaptureState::Dragging, CaptureState::Held},
        {"escape", CaptureState::Idle, CaptureState::Held},                      {"escape", CaptureState::AwaitingPress, CaptureState::Held},
        {"escape", CaptureState::Dragging, CaptureState::Held},                  {"escape", CaptureState::Held, CaptureState::Held},
        {"minimize", CaptureState::Idle, CaptureState::Idle},                    {"minimize", CaptureState::AwaitingPress, CaptureState::Idle},
        {"minimize", CaptureState::Dragging, CaptureState::Idle},                {"minimize", CaptureState::Held, CaptureState::Idle},
        {"press in CaptureState::Idle clicks minimize", CaptureState::Idle, CaptureState::Idle},
        {"tray left click", CaptureState::Held, CaptureState::Held},             {"tray left click", CaptureState::AwaitingPress, CaptureState::AwaitingPress},
        {"tray right click", CaptureState::Idle, CaptureState::Idle},            {"tray right click", CaptureState::Dragging, CaptureState::Dragging},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.event) + " from " + name(c.from));
        TearDown();
        SetUp();
        enter(c.from);
        const std::string e = c.event;
        if (e == "Selection button") window->onSelectionClicked();
        else if (e == "press") act(Action::Press, 9, 9);
        else if (e == "release") act(Action::Release, 30, 25);
        else if (e == "escape") act(Action::Escape, 0, 0);
        else if (e == "minimize") window->onMinimizeClicked();
        else if (e == "press in CaptureState::Idle clicks minimize") act(Action::Press, 50, 50);
        else if (e == "tray left click") fake.clickTray(TrayClick::Left);
        else if (e == "tray right click") fake.clickTray(TrayClick::Right);
        EXPECT_EQ(window->captureFlow().state(), c.to) << name(window->captureFlow().state());
    }
}

// ---- the overlay's reaction to each input in each state -------------------------

struct ReactionCase {
    CaptureState from;
    Action action;
    CaptureState to;
    bool overlayShown;    // after the action
    bool mainShown;
    bool grabbed;         // a new picture went to the clipboard
    bool startMoved;      // the selection's start took the action's point
};

TEST_F(OverlayTest, OverlayInput_ReactsByStateAsTabulated)
{
    const ReactionCase cases[] = {
        // press: dismisses the popup in CaptureState::Idle, starts the drag in CaptureState::AwaitingPress
        {CaptureState::Idle, Action::Press, CaptureState::Idle, false, false, false, false},
        {CaptureState::AwaitingPress, Action::Press, CaptureState::Dragging, true, false, false, true},
        {CaptureState::Dragging, Action::Press, CaptureState::Dragging, true, false, false, false},
        {CaptureState::Held, Action::Press, CaptureState::Held, true, false, false, false},
        // move: only a drag follows it
        {CaptureState::Idle, Action::Move, CaptureState::Idle, true, false, false, false},
        {CaptureState::AwaitingPress, Action::Move, CaptureState::AwaitingPress, true, false, false, false},
        {CaptureState::Dragging, Action::Move, CaptureState::Dragging, true, false, false, false},
        {CaptureState::Held, Action::Move, CaptureState::Held, true, false, false, false},
        // release: only a drag ends with it
        {CaptureState::Idle, Action::Release, CaptureState::Idle, true, false, false, false},
        {CaptureState::AwaitingPress, Action::Release, CaptureState::AwaitingPress, true, false, false, false},
        {CaptureState::Dragging, Action::Release, CaptureState::Held, false, true, true, false},
        {CaptureState::Held, Action::Release, CaptureState::Held, true, false, false, false},
        // Escape: always back to the main window
        {CaptureState::Idle, Action::Escape, CaptureState::Held, false, true, false, false},
        {CaptureState::AwaitingPress, Action::Escape, CaptureState::Held, false, true, false, false},
        {CaptureState::Dragging, Action::Escape, CaptureState::Held, false, true, false, false},
        {CaptureState::Held, Action::Escape, CaptureState::Held, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name(c.action)) + " in " + name(c.from));
        TearDown();
        SetUp();
        enter(c.from);
        const Selection before = overlay->selection();
        const int setsBefore = fake.clipboardSets;
        const std::size_t bandBefore = overlay->band().setCount();
        act(c.action, 30, 25);
        EXPECT_EQ(window->captureFlow().state(), c.to) << name(window->captureFlow().state());
        EXPECT_EQ(overlay->isVisible(), c.overlayShown);
        EXPECT_EQ(window->isVisible(), c.mainShown);
        EXPECT_EQ(fake.clipboardSets - setsBefore, c.grabbed ? 1 : 0);
        EXPECT_EQ(overlay->selection().start == (Point{30, 25}), c.startMoved);
        if (c.from == CaptureState::Dragging && c.action == Action::Move) {
            EXPECT_EQ(overlay->selection().current, (Point{30, 25}));
            EXPECT_EQ(overlay->selection().bandEnd, (Point{30, 25}));
            BandBuffer expected;
            expected.reset(kScreenW, kScreenH);
            expected.toggleOutline(Point{5, 5}, Point{30, 25});
            for (int y = 0; y < kScreenH; ++y)
                for (int x = 0; x < kScreenW; ++x) ASSERT_EQ(overlay->band().isSet(x, y), expected.isSet(x, y));
        } else if (c.from == CaptureState::Dragging && c.action == Action::Release) {
            EXPECT_EQ(overlay->selection().end, (Point{30, 25}));
            EXPECT_EQ(overlay->selection().bandEnd, kSentinel);
        } else if (c.overlayShown) {
            // Nothing else moved: the geometry and the band are as before.
            EXPECT_EQ(overlay->selection().current, before.current);
            EXPECT_EQ(overlay->selection().bandEnd, before.bandEnd);
            if (!c.startMoved) {
                EXPECT_EQ(overlay->selection().start, before.start);
            }
            EXPECT_EQ(overlay->band().setCount(), bandBefore);
        }
    }
}

// ---- the rubber band --------------------------------------------------------------

TEST_F(OverlayTest, RubberBand_ComplementsTheSurfaceExactlyAcrossMovesBackAndForth)
{
    startSelection();
    act(Action::Press, 200, 150);
    const Point moves[] = {{260, 200}, {262, 205}, {140, 90}, {201, 151}, {200, 220}, {330, 40},
                           {260, 200}, {140, 90},  {10, 290}, {199, 149}, {250, 180}};
    BandBuffer expected;
    expected.reset(kScreenW, kScreenH);
    expected.toggleOutline(Point{200, 150}, moves[0]);
    for (std::size_t i = 0; i < std::size(moves); ++i) {
        SCOPED_TRACE(i);
        act(Action::Move, moves[i].x, moves[i].y);
        if (i > 0) {
            expected.toggleOutline(Point{200, 150}, moves[i]);
            expected.toggleOutline(Point{200, 150}, moves[i - 1]);
        }
        ASSERT_EQ(overlay->band().setCount(), expected.setCount());
        EXPECT_EQ(surfaceMismatches(overlay->band()), 0);
    }
    // The band lives on the surface only: the frozen picture is untouched.
    EXPECT_EQ(overlay->frozenScreen->picture(), fake.screenPixels);
}

TEST_F(OverlayTest, RubberBand_IsGoneFromTheSurfaceWhenTheGrabRuns)
{
    startSelection();
    act(Action::Press, 300, 250);
    act(Action::Move, 120, 40);
    act(Action::Move, 100, 30);
    ASSERT_GT(overlay->band().setCount(), 0u);
    int bandPixelsAtGrab = -1;
    fake.pendingEvents.push_back([&] { bandPixelsAtGrab = static_cast<int>(overlay->band().setCount()); });
    act(Action::Release, 100, 30);
    EXPECT_EQ(bandPixelsAtGrab, 0);   // seen from the event processing right after the grab
    // The rectangle from the smaller corner, without the larger corner's row and column.
    ASSERT_TRUE(fake.clipboardHas);
    ASSERT_EQ(fake.clipboardPicture.width(), 200);
    ASSERT_EQ(fake.clipboardPicture.height(), 220);
    for (int y = 0; y < 220; y += 7)
        for (int x = 0; x < 200; x += 3) ASSERT_EQ(fake.clipboardPicture.pixel(x, y), patternAt(100 + x, 30 + y));
    EXPECT_EQ(window->heldImage->picture(), fake.clipboardPicture);
    EXPECT_EQ(window->heldImage->size(), QSize(200, 220));
    EXPECT_EQ(fake.sleeps, std::vector<int>{200});
}

TEST_F(OverlayTest, RubberBand_ARealRepaintRemovesItAndAHiddenOverlayIgnoresIt)
{
    startSelection();
    act(Action::Press, 50, 50);
    act(Action::Move, 90, 80);
    flushPaints();
    ASSERT_GT(overlay->band().setCount(), 0u);
    overlay->repaint();
    EXPECT_EQ(overlay->band().setCount(), 0u);
    EXPECT_EQ(surfaceMismatches(overlay->band()), 0);

    overlay->hide();
    overlay->toggleBand(overlay->selection().start, Point{90, 80});
    EXPECT_EQ(overlay->band().setCount(), 0u);
}

// ---- releases that grab nothing -----------------------------------------------------

struct NoGrabCase {
    const char* name;
    std::vector<Point> moves;
    Point release;
};

TEST_F(OverlayTest, Release_GrabsNothing_WhenThePointerDidNotLeaveThePressPointsRowOrColumn)
{
    const NoGrabCase cases[] = {
        {"press and release without moving", {}, {40, 40}},
        {"purely horizontal drag", {{80, 40}}, {80, 40}},
        {"purely vertical drag", {{40, 90}}, {40, 90}},
        {"zero width at the release after an off-axis move", {{80, 90}}, {40, 95}},
        {"zero height at the release after an off-axis move", {{80, 90}}, {85, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        startSelection();
        const Bitmap shownBefore = window->heldImage->picture();
        const int setsBefore = fake.clipboardSets;
        act(Action::Press, 40, 40);
        for (const Point& m : c.moves) act(Action::Move, m.x, m.y);
        act(Action::Release, c.release.x, c.release.y);
        EXPECT_EQ(window->captureFlow().state(), CaptureState::Held);
        EXPECT_EQ(fake.clipboardSets, setsBefore);
        EXPECT_EQ(window->heldImage->picture(), shownBefore);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(overlay->isVisible());
        EXPECT_EQ(overlay->band().setCount(), 0u);
        EXPECT_EQ(overlay->selection().bandEnd, kSentinel);
    }
}

// ---- the Selection button -------------------------------------------------------------

TEST_F(OverlayTest, SelectionButton_HidesPanelsAndMainWindowThenShowsTheOverlay)
{
    fake.clickTray(TrayClick::Left);
    window->aboutPanel->show();
    window->helpPanel->show();
    window->language().switchedLast = true;
    CaptureFlowScene::setSelection(window->captureFlow(), Selection{Point{3, 4}, Point{7, 8}, kSentinel, kSentinel});
    bool overlayShownDuringEvents = true;
    bool mainShownDuringEvents = true;
    fake.pendingEvents.push_back([&] {
        overlayShownDuringEvents = overlay->isVisible();
        mainShownDuringEvents = window->isVisible();
    });
    window->onSelectionClicked();
    EXPECT_FALSE(window->language().switchedLast);
    EXPECT_TRUE(window->aboutPanel->isHidden());
    EXPECT_TRUE(window->helpPanel->isHidden());
    EXPECT_TRUE(window->banner->isHidden());
    EXPECT_EQ(window->captureFlow().state(), CaptureState::AwaitingPress);
    EXPECT_EQ(overlay->selection().start, (Point{0, 0}));
    EXPECT_EQ(overlay->selection().end, (Point{0, 0}));
    EXPECT_EQ(overlay->selection().current, kSentinel);
    EXPECT_EQ(overlay->selection().bandEnd, kSentinel);
    EXPECT_FALSE(mainShownDuringEvents);
    EXPECT_FALSE(overlayShownDuringEvents);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(overlay->isVisible());
}

// Where the desktop takes every grab (its portal), a grab under the overlay would be
// a picture of the overlay: the screen is frozen first, and the drag cut from it.
TEST_F(OverlayTest, WhereTheDesktopTakesGrabs_SelectionFreezesTheScreenFirst_AndCutsTheDragFromIt)
{
    fake.desktopTakesGrabs = true;
    struct Grab {
        Rect area;
        bool mainVisible, overlayVisible;
    };
    std::vector<Grab> grabs;
    fake.onGrab = [&](const Rect& area) { grabs.push_back({area, window->isVisible(), overlay->isVisible()}); };
    const Bitmap screenBefore = fake.grab({0, 0, kScreenW, kScreenH});
    grabs.clear();
    window->show();

    window->onSelectionClicked();
    ASSERT_EQ(grabs.size(), 1u);
    EXPECT_EQ(grabs[0].area, (Rect{0, 0, kScreenW, kScreenH}));
    EXPECT_FALSE(grabs[0].mainVisible) << "the frozen screen shows the main window";
    EXPECT_FALSE(grabs[0].overlayVisible);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->frozenScreen->picture(), screenBefore);
    EXPECT_EQ(fake.clipboardSets, 0) << "freezing for a selection replaced the clipboard";

    // The overlay is what the screen shows now, one flat grey.
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x) fake.screenPixels.setPixel(x, y, Rgb{239, 239, 239});
    // A reversed drag: from the bottom-right corner to the top-left one.
    act(Action::Press, 160, 140);
    act(Action::Move, 60, 40);
    act(Action::Release, 60, 40);
    EXPECT_EQ(grabs.size(), 1u) << "the selection was grabbed with the overlay on screen";
    Bitmap want(100, 100, screenBefore.format());
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) want.setPixel(x, y, patternAt(60 + x, 40 + y));
    EXPECT_EQ(fake.clipboardPicture, want);
    EXPECT_EQ(window->heldImage->picture(), want);

    // The freeze served that selection: the next one freezes anew, unless a tray
    // click has just frozen the screen itself.
    window->onSelectionClicked();
    EXPECT_EQ(grabs.size(), 2u);
    act(Action::Escape, 0, 0);
    fake.clickTray(TrayClick::Left);
    ASSERT_EQ(grabs.size(), 3u);
    window->onSelectionClicked();
    EXPECT_EQ(grabs.size(), 3u);
}

TEST_F(OverlayTest, WhereTheDesktopTakesGrabs_AFreezeItRefuses_LeavesTheMainWindowUpWithTheError)
{
    fake.desktopTakesGrabs = true;
    fake.onGrab = [](const Rect&) { throw Exception("Le bureau a refusé la capture d'écran."); };
    window->show();
    fake.shownDialogs.clear();
    window->guarded([&] { window->onSelectionClicked(); });
    ASSERT_EQ(fake.shownDialogs.size(), 1u);
    EXPECT_EQ(fake.shownDialogs[0].text, "Le bureau a refusé la capture d'écran.");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_NE(window->captureFlow().state(), CaptureState::AwaitingPress);
    EXPECT_FALSE(window->captureFlow().captureInProgress());
}

TEST_F(OverlayTest, SelectionButton_ErasesABandLeftOnTheOverlay)
{
    startSelection();
    act(Action::Press, 60, 60);
    act(Action::Move, 100, 120);
    ASSERT_GT(overlay->band().setCount(), 0u);
    // A hotkey ends the drag and leaves the overlay up with its band (simulated here).
    CaptureFlowScene::setState(window->captureFlow(), CaptureState::Held);
    window->onSelectionClicked();
    EXPECT_EQ(overlay->band().setCount(), 0u);
    EXPECT_EQ(surfaceMismatches(overlay->band()), 0);
}

TEST_F(OverlayTest, HotkeyDuringSelectionButtonEvents_EndsTheSelectionBeforeTheOverlayShows)
{
    fake.clickTray(TrayClick::Left);
    fake.pendingEvents.push_back([&] { fake.pressHotkey(CaptureCommand::Screen); });
    window->onSelectionClicked();
    EXPECT_EQ(window->captureFlow().state(), CaptureState::Held);
    EXPECT_TRUE(overlay->isVisible());   // shown over the main window the hotkey showed
    const Point startBefore = overlay->selection().start;
    act(Action::Press, 70, 70);
    act(Action::Move, 90, 90);
    act(Action::Release, 90, 90);
    EXPECT_EQ(overlay->selection().start, startBefore);
    EXPECT_EQ(overlay->band().setCount(), 0u);
    EXPECT_TRUE(overlay->isVisible());
    act(Action::Escape, 0, 0);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(window->isVisible());
}

// ---- the overlay window -----------------------------------------------------------------

// A hotkey during a selection brings the main window in front of the overlay; the
// overlay goes directly behind it, not to the bottom of the stack where the other
// programs' windows would cover the frozen picture.
TEST_F(OverlayTest, HotkeyDuringSelection_StacksTheOverlayDirectlyBelowTheMainWindow)
{
    startSelection();
    ASSERT_TRUE(overlay->isVisible());
    fake.pressHotkey(CaptureCommand::Screen);
    ASSERT_TRUE(window->isVisible());
    ASSERT_TRUE(overlay->isVisible());
    const std::pair<std::uintptr_t, std::uintptr_t> expected{static_cast<std::uintptr_t>(overlay->winId()),
                                                             static_cast<std::uintptr_t>(window->winId())};
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return !fake.stackedBelow.empty() && fake.stackedBelow.back() == expected;
    }, 5000));
}

TEST_F(OverlayTest, OverlayCreation_CoversTheScreenAndCaptionsTheExitPanelByLanguage)
{
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, kScreenW, kScreenH));
    EXPECT_EQ(overlay->frozenScreen->geometry(), QRect(0, 0, kScreenW, kScreenH));
    EXPECT_EQ(overlay->exitPanel->size(), QSize(121, 27));
    EXPECT_EQ(overlay->exitPanel->palette().color(QPalette::Window), QColor(0xDF, 0xEB, 0xFF));
    EXPECT_EQ(overlay->exitPanel->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0xFF));
    EXPECT_TRUE(overlay->exitPanel->font().bold());
    EXPECT_EQ(overlay->exitPanel->font().pixelSize(), 11);
    EXPECT_EQ(overlay->cursor().shape(), Qt::CrossCursor);
    EXPECT_TRUE(overlay->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(overlay->isVisible());

    const struct { const char* lang; const char* caption; } cases[] = {
        {"fr", "Quitter Pixalune"}, {"en", "Exit"}, {"FR", "Exit"}, {"", "Exit"}};
    for (const auto& c : cases) {
        window->language().code = c.lang;
        overlay->startUp(window->language().code);
        EXPECT_EQ(overlay->exitPanel->caption(), QString::fromUtf8(c.caption)) << c.lang;
    }
}

TEST_F(OverlayTest, OnKey_IgnoresKeysOtherThanEscape)
{
    enter(CaptureState::Dragging);
    for (int key : {13, 32, 65, 0x01000000}) overlay->onKey(key);
    EXPECT_EQ(window->captureFlow().state(), CaptureState::Dragging);
    EXPECT_TRUE(overlay->isVisible());
}

// ---- clicks in any order --------------------------------------------------------------

TEST_F(OverlayTest, AnySequenceOfInputs_NeverLeavesTheOverlayUnreachable)
{
    std::mt19937 random(20240611);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        for (int step = 0; step < 12; ++step) {
            const int x = static_cast<int>(random() % kScreenW), y = static_cast<int>(random() % kScreenH);
            switch (random() % 9) {
            case 0: act(Action::Press, x, y); break;
            case 1: case 2: act(Action::Move, x, y); break;
            case 3: act(Action::Release, x, y); break;
            case 4: window->onSelectionClicked(); break;
            case 5: fake.clickTray(TrayClick::Left); break;
            case 6: fake.clickTray(TrayClick::Right); break;
            case 7: window->onMinimizeClicked(); break;
            case 8: CaptureFlowScene::setFirstShowPending(window->captureFlow(), static_cast<int>(random() % 2)); break;
            }
        }
        EXPECT_TRUE(fake.shownDialogs.empty());   // no error on the way
        if (overlay->isVisible()) {
            act(Action::Escape, 0, 0);
            EXPECT_FALSE(overlay->isVisible());
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(window->captureFlow().state(), CaptureState::Held);
            EXPECT_EQ(overlay->band().setCount(), 0u);
        }
    }
    EXPECT_EQ(terminations, 0);
}

// ---- what the window system lets the overlay do ----------------------------------------

// A window system that places the program's windows itself and hands a pointer
// frame's release on before its motion (a Wayland compositor, as Qt delivers it).
class CompositorPlacedOverlayTest : public OverlayFixture {
protected:
    CompositorPlacedOverlayTest() { createOnSetUp = false; }
    void SetUp() override
    {
        OverlayFixture::SetUp();
        fake.windowsPlaced = false;
        fake.releaseBeforeMotion = true;
        createWindows();
    }
};

TEST_F(OverlayTest, WhereTheProgramPlacesItsWindows_TheOverlayIsPlacedNotFullScreen_AndAReleaseActsAtOnce)
{
    EXPECT_FALSE(overlay->windowState().testFlag(Qt::WindowFullScreen));
    startSelection();
    emit overlay->frozenScreen->mouseDown(Qt::LeftButton, 5, 5);
    emit overlay->frozenScreen->mouseMove(30, 20);
    emit overlay->frozenScreen->mouseUp(Qt::LeftButton, 30, 20);
    EXPECT_EQ(window->captureFlow().state(), CaptureState::Held);
    EXPECT_EQ(overlay->selection().end, (Point{30, 20}));
}

TEST_F(CompositorPlacedOverlayTest, TheOverlayAsksForFullScreen_AndAReleaseTakesThePositionItsFrameEndsAt)
{
    EXPECT_TRUE(overlay->windowState().testFlag(Qt::WindowFullScreen));
    startSelection();
    emit overlay->frozenScreen->mouseDown(Qt::LeftButton, 5, 5);
    emit overlay->frozenScreen->mouseMove(30, 20);
    emit overlay->frozenScreen->mouseUp(Qt::LeftButton, 30, 20);
    // The release waits for the rest of its frame: the motion that came with it.
    EXPECT_EQ(window->captureFlow().state(), CaptureState::Dragging);
    emit overlay->frozenScreen->mouseMove(40, 30);
    QApplication::processEvents();
    EXPECT_EQ(window->captureFlow().state(), CaptureState::Held);
    EXPECT_EQ(overlay->selection().end, (Point{40, 30}));
    EXPECT_EQ(fake.clipboardPicture, GrabSelection(fake, Point{5, 5}, Point{40, 30}));
}

}  // namespace
}  // namespace pixalune::test
