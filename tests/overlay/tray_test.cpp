// The tray icon's clicks, Minimize, and the ways the program ends.
#include <QApplication>
#include <QTest>

#include "overlay_fixture.h"
#include "support/capture_flow_scene.h"

namespace pixalune::test {
namespace {

// The colour that every sampled pixel of the cleared held image must match after the first left
// click.
const Rgb kScrollBoxBlue{0x78, 0xA7, 0xFE};

// TrayTest adds nothing to OverlayFixture. Each test uses the fixture's `overlay`, `window`,
// `fake` and `terminations` as they stand after start-up.
class TrayTest : public OverlayFixture {};

// Start-up alone must have added the icon exactly once, shown it, set its tip and stored a
// receiver for its clicks. No click is made here.
TEST_F(TrayTest, StartUp_AddsTheIconWithItsTip)
{
    EXPECT_EQ(fake.trayAdds, 1);
    EXPECT_TRUE(fake.trayShown);
    EXPECT_EQ(fake.trayTip, "Pixalune");
    EXPECT_TRUE(static_cast<bool>(fake.trayReceiver));
}

TEST_F(TrayTest, FirstLeftClick_ShowsTheMainWindowClearedWithTheBanner)
{
    // Snapshots are taken before the click so the test can prove three things: the click pumped
    // events, it ran the queued work, and it left the capture state and the pointer as they were.
    const int eventsBefore = fake.processMessagesCalls;
    overlay->exitPanel->show();
    bool pendingRan = false;
    // Queued work that only runs if the first left click processes pending events; `pendingRan`
    // shows it did.
    fake.pendingEvents.push_back([&] { pendingRan = true; });
    const Point cursorBefore = fake.pointer;
    const CaptureState stateBefore = window->captureFlow().state();

    fake.clickTray(TrayClick::Left);

    // The frozen screen for a later selection, through the clipboard.
    EXPECT_EQ(fake.clipboardSets, 1);
    // The first left click also freezes the screen. The overlay's picture must equal the fake
    // screen pixel for pixel.
    EXPECT_EQ(overlay->frozenScreen->picture(), fake.screenPixels);
    EXPECT_FALSE(window->captureFlow().firstShowPending());
    const QSize image = window->heldImage->size();
    // The cleared area covers the whole held image widget, from its origin to its width and
    // height.
    EXPECT_EQ(window->captureFlow().clearedArea(), (Rect{0, 0, image.width(), image.height()}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->banner->isHidden());
    EXPECT_TRUE(overlay->exitPanel->isHidden());
    const Bitmap& shown = window->heldImage->picture();
    ASSERT_FALSE(shown.empty());
    // Every fifth pixel is sampled in each direction, only over the overlap of the bitmap and the
    // widget size, so a bitmap smaller than the widget is checked only where it has pixels.
    for (int y = 0; y < std::min(shown.height(), image.height()); y += 5)
        for (int x = 0; x < std::min(shown.width(), image.width()); x += 5) ASSERT_EQ(shown.pixel(x, y), kScrollBoxBlue);
    EXPECT_EQ(window->focusWidget(), window->selectionButton);
    EXPECT_GT(fake.processMessagesCalls, eventsBefore);
    EXPECT_TRUE(pendingRan);
    EXPECT_EQ(window->captureFlow().state(), stateBefore);
    EXPECT_EQ(fake.pointer, cursorBefore);
}

// After the first show, a later left click only refreezes the screen. It must leave the window's
// picture, banner and panel untouched and pump no events.
TEST_F(TrayTest, LeftClickWithoutPendingFirstShow_OnlyRefreezesTheScreen)
{
    fake.clickTray(TrayClick::Left);
    window->hide();
    // What the window shows now must survive the next click.
    window->heldImage->setPicture(Bitmap(7, 5, PixelFormat::Bgrx32));
    window->banner->hide();
    overlay->exitPanel->show();
    // One changed screen pixel makes the refreeze visible in the overlay's picture.
    fake.screenPixels.setPixel(0, 0, Rgb{1, 2, 3});
    const int eventsBefore = fake.processMessagesCalls;

    fake.clickTray(TrayClick::Left);

    EXPECT_EQ(fake.clipboardSets, 2);
    EXPECT_EQ(overlay->frozenScreen->picture().pixel(0, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(window->heldImage->picture().width(), 7);
    EXPECT_TRUE(window->banner->isHidden());
    EXPECT_FALSE(overlay->exitPanel->isHidden());
    EXPECT_EQ(fake.processMessagesCalls, eventsBefore);
    EXPECT_FALSE(window->captureFlow().firstShowPending());
}

TEST_F(TrayTest, LeftClick_LoadingFailureIsReportedAndStopsTheClick)
{
    // A locked clipboard makes the load fail. The click must report it in one dialog and stop
    // before showing the window, so `firstShowPending` stays true for the next click.
    fake.clipboardLocked = true;
    fake.clickTray(TrayClick::Left);
    ASSERT_EQ(fake.shownDialogs.size(), 1u);
    EXPECT_EQ(fake.shownDialogs[0].text.find("Ne peut ouvrir le Presse-papiers") != std::string::npos, true);
    EXPECT_TRUE(window->captureFlow().firstShowPending());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(TrayTest, RightClick_ShowsTheExitPopupWithThePanelsCornerAtThePointer)
{
    // The Dragging state is set so the test can check that a right click leaves it unchanged.
    CaptureFlowScene::setState(window->captureFlow(), CaptureState::Dragging);
    fake.pointer = Point{300, 200};
    fake.clickTray(TrayClick::Right);
    EXPECT_EQ(overlay->frozenScreen->picture(), fake.screenPixels);
    // The panel is 121×27 with its bottom-right corner at the pointer: for the pointer at (300,
    // 200) its top-left is (179, 173).
    EXPECT_EQ(overlay->exitPanel->geometry(), QRect(300 - 121, 200 - 27, 121, 27));
    EXPECT_FALSE(overlay->exitPanel->isHidden());
    EXPECT_EQ(overlay->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(window->captureFlow().state(), CaptureState::Dragging);
    EXPECT_FALSE(window->isVisible());
}

// Where the tray host says where the click was (Wayland, where the pointer cannot
// be read), the panel's corner goes there, the panel kept whole on the screen; the
// pointer is not read. Without the host's word the pointer places it, unclamped, as before.
TEST_F(TrayTest, RightClickAtTheHostsPosition_PutsThePanelsCornerThereKeptOnTheScreen)
{
    // The screen must be wider than 200 and taller than 100, so the clamped cases differ from the
    // raw ones.
    const int w = fake.screenPixels.width(), h = fake.screenPixels.height();
    ASSERT_GT(w, 200);
    ASSERT_GT(h, 100);
    struct Case { TrayPoint at; Point pointer; QPoint topLeft; };
    // Each case gives the host's position, a pointer that must be ignored when that position is
    // set, and the expected top-left. For example, {w−10, 3} gives a raw y of 3−27 = −24, which is
    // clamped to 0. For {20, 90}, x = 20−121 = −101 is clamped to 0. The last case has no host
    // position, so the pointer (60, 20) gives (−61, −7), left unclamped.
    const Case cases[] = {
        {Point{300, 200}, Point{5, 5}, QPoint(300 - 121, 200 - 27)},
        {Point{w, h}, Point{5, 5}, QPoint(w - 121, h - 27)},
        {Point{w + 500, h + 500}, Point{5, 5}, QPoint(w - 121, h - 27)},   // beyond the corner
        {Point{w - 10, 3}, Point{5, 5}, QPoint(w - 10 - 121, 0)},            // a panel at the top
        {Point{20, 90}, Point{5, 5}, QPoint(0, 90 - 27)},                     // near the left edge
        {Point{-40, -40}, Point{5, 5}, QPoint(0, 0)},
        {std::nullopt, Point{60, 20}, QPoint(60 - 121, 20 - 27)},            // the pointer, as on X11
    };
    // The cases run in one fixture without a reset, so each right click must move a panel that is
    // already shown.
    for (const Case& c : cases) {
        fake.pointer = c.pointer;
        fake.clickTray(TrayClick::Right, c.at);
        EXPECT_EQ(overlay->exitPanel->geometry(), QRect(c.topLeft, QSize(121, 27)))
            << (c.at ? c.at->x : -1) << "," << (c.at ? c.at->y : -1);
        EXPECT_FALSE(overlay->exitPanel->isHidden());
        EXPECT_TRUE(overlay->isVisible());
    }
}

// A left click that carries the host's position acts as any left click.
TEST_F(TrayTest, LeftClickAtTheHostsPosition_ShowsTheMainWindow)
{
    fake.clickTray(TrayClick::Left, Point{300, 200});
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->captureFlow().firstShowPending());
    EXPECT_TRUE(overlay->exitPanel->isHidden());
}

TEST_F(TrayTest, Minimize_LeavesABlackPictureTheSizeOfTheScrollBoxAndGoesIdle)
{
    fake.clickTray(TrayClick::Left);
    // Held is set so the test can check that Minimize returns the flow to Idle and re-arms the
    // first show.
    CaptureFlowScene::setState(window->captureFlow(), CaptureState::Held);
    window->language().switchedLast = true;
    window->aboutPanel->show();
    window->helpPanel->show();
    const Bitmap clipboardBefore = fake.clipboardPicture;

    window->onMinimizeClicked();

    // The expected picture is the scroll box less 5 pixels in each dimension. A 400×300 box would
    // give 395×295.
    const int w = window->scrollBox->width() - 5, h = window->scrollBox->height() - 5;
    const Bitmap& picture = window->heldImage->picture();
    ASSERT_EQ(picture.width(), w);
    ASSERT_EQ(picture.height(), h);
    EXPECT_EQ(window->heldImage->size(), QSize(w, h));
    // Every third pixel in both directions must be black.
    for (int y = 0; y < h; y += 3)
        for (int x = 0; x < w; x += 3) ASSERT_EQ(picture.pixel(x, y), (Rgb{0, 0, 0}));
    EXPECT_EQ(window->captureFlow().state(), CaptureState::Idle);
    EXPECT_TRUE(window->captureFlow().firstShowPending());
    EXPECT_FALSE(window->language().switchedLast);
    EXPECT_TRUE(window->aboutPanel->isHidden());
    EXPECT_TRUE(window->helpPanel->isHidden());
    EXPECT_FALSE(window->isVisible());
    // Minimize leaves the clipboard's content as the first click set it.
    EXPECT_TRUE(fake.clipboardHas);
    EXPECT_EQ(fake.clipboardPicture, clipboardBefore);
}

TEST_F(TrayTest, EscapeFromThePopupAfterMinimize_ShowsTheBlackPictureInHeldState)
{
    fake.clickTray(TrayClick::Left);
    window->onMinimizeClicked();
    fake.clickTray(TrayClick::Right);
    ASSERT_TRUE(overlay->isVisible());
    // Escape, given as key code 27, closes the popup. After Minimize, the window is shown in Held
    // with the black picture.
    overlay->onKey(27);
    EXPECT_EQ(window->captureFlow().state(), CaptureState::Held);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(window->heldImage->picture().pixel(0, 0), (Rgb{0, 0, 0}));
    // The popup's traces stay for the next selection.
    EXPECT_EQ(overlay->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(overlay->exitPanel->isHidden());
}

TEST_F(TrayTest, PressOnThePopupInIdle_DismissesItAndMinimizes)
{
    fake.clickTray(TrayClick::Left);
    window->onMinimizeClicked();
    fake.clickTray(TrayClick::Right);
    // In Idle, a press anywhere on the popup dismisses it, puts the cross cursor back and keeps
    // the main window hidden. It does not end the program.
    overlay->onPress(Qt::RightButton, 10, 10);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(overlay->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(window->captureFlow().state(), CaptureState::Idle);
    EXPECT_EQ(terminations, 0);
}

TEST_F(TrayTest, PressOnThePopupWhileHeld_DoesNothing)
{
    // While Held, a press on the popup is ignored: the overlay stays visible and the state stays
    // Held.
    CaptureFlowScene::setState(window->captureFlow(), CaptureState::Held);
    fake.clickTray(TrayClick::Right);
    overlay->onPress(Qt::LeftButton, 10, 10);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(window->captureFlow().state(), CaptureState::Held);
}

TEST_F(TrayTest, ExitPanel_EndsTheProgramWithIconRemovedAndClipboardEmptied)
{
    // The right click freezes the screen through the clipboard, so the clipboard has content for
    // the exit to empty.
    fake.clickTray(TrayClick::Right);
    ASSERT_TRUE(fake.clipboardHas);
    overlay->onExitPanelClicked();
    EXPECT_EQ(fake.trayRemoves, 1);
    EXPECT_FALSE(fake.trayShown);
    EXPECT_FALSE(fake.clipboardHas);
    // The program must have ended at least once; the count is not required to be exactly one.
    EXPECT_GE(terminations, 1);
}

// The exit panel acts on the release, as a click does: a press dragged off the
// panel before the button is released leaves the program running.
TEST_F(TrayTest, ExitPanel_ActsOnRelease_AndNotWhenThePressIsDraggedOff)
{
    fake.pointer = Point{300, 200};
    fake.clickTray(TrayClick::Right);
    ASSERT_TRUE(overlay->isVisible());
    QWidget* panel = overlay->exitPanel;
    // (60, 13) lies inside the 121×27 panel. `outside` is 40 pixels to the right of and 30 below
    // the panel's far corner.
    const QPoint inside(60, 13), outside(panel->width() + 40, panel->height() + 30);

    QTest::mousePress(panel, Qt::LeftButton, {}, inside);
    EXPECT_EQ(terminations, 0) << "the press alone ends nothing";
    QTest::mouseMove(panel, outside);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, outside);
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(fake.trayRemoves, 0);
    EXPECT_TRUE(fake.clipboardHas);

    // A full press and release inside the panel ends the program and removes the icon once.
    QTest::mouseClick(panel, Qt::LeftButton, {}, inside);
    EXPECT_GE(terminations, 1);
    EXPECT_EQ(fake.trayRemoves, 1);
}

TEST_F(TrayTest, ExitPanel_DoesNothingWhileHidden)
{
    // The left click hides the exit panel, so a click on it then removes nothing, keeps the
    // clipboard and ends nothing.
    fake.clickTray(TrayClick::Left);   // hides the panel
    overlay->onExitPanelClicked();
    EXPECT_EQ(fake.trayRemoves, 0);
    EXPECT_TRUE(fake.clipboardHas);
    EXPECT_EQ(terminations, 0);
}

TEST_F(TrayTest, ExitButtonAndCloseBox_EndTheProgramTheSameWay)
{
    // Both ways of ending run in one test. TearDown and SetUp give each case a fresh fixture, so
    // the tray-remove count and `terminations` start from zero in each.
    const struct { const char* how; bool button; } cases[] = {{"exit button", true}, {"close box", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        TearDown();
        SetUp();
        fake.clickTray(TrayClick::Left);
        ASSERT_TRUE(fake.clipboardHas);
        if (c.button) window->onExitClicked();
        else window->close();
        EXPECT_EQ(fake.trayRemoves, 1);
        EXPECT_FALSE(fake.clipboardHas);
        EXPECT_GE(terminations, 1);
    }
}

}  // namespace
}  // namespace pixalune::test
