// The two capture keys through the main window on the fake platform: taking
// them, both captures step by step, failures inside the grab, and giving them back.
#include <gtest/gtest.h>

#include <QApplication>

#include "errors/errors.h"
#include "support/capture_flow_scene.h"
#include "support/window_fixture.h"

namespace pixalune {
namespace {

const Rgb kScrollBoxBlue{0x78, 0xA7, 0xFE};
const Rgb kRed{255, 0, 0};

class HotkeyWindowTest : public testing::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // A screen whose every pixel differs, so that a shifted grab shows.
        for (int y = 0; y < fake.screenPixels.height(); ++y)
            for (int x = 0; x < fake.screenPixels.width(); ++x)
                fake.screenPixels.setPixel(x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 77});
    }

    void pressPrint() { fake.pressHotkey(CaptureCommand::Screen); }
    void pressAltPrint() { fake.pressHotkey(CaptureCommand::Window); }

    Bitmap screenArea(int x, int y, int w, int h) { return fake.grab({x, y, x + w, y + h}); }

    // A 2 x 2 opaque red pointer with its hotspot at its top-left corner.
    void pointerAt(int x, int y)
    {
        CursorImage c;
        c.position = {x, y};
        c.width = c.height = 2;
        c.argb.assign(4, 0xFFFF0000u);
        fake.cursor = c;
    }

    // A previous held picture, all red, to see what the handler paints on it.
    void holdRedPicture(int w, int h)
    {
        Bitmap red(w, h, fake.screenPixels.format());
        red.fillRect({0, 0, w, h}, kRed);
        window->heldImage->setPicture(red);
    }
};

TEST_F(HotkeyWindowTest, StartUp_TakesTheCaptureKeysOnce)
{
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"registerCaptureHotkeys"}));
    EXPECT_TRUE(fake.hotkeysRegistered);
    EXPECT_TRUE(static_cast<bool>(fake.hotkeyReceiver));
}

TEST_F(HotkeyWindowTest, StartUp_AdvisesTheCaptureCommand_OnlyWhenPrintIsHeldElsewhere)
{
    struct Case { bool printHeld, altPrintHeld, advised; };
    const Case cases[] = {{false, false, false}, {false, true, false}, {true, false, true}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Print held " << c.printHeld << ", Alt+Print held " << c.altPrintHeld);
        TearDown();
        createOnSetUp = false;
        SetUp();
        fake.printHeldElsewhere = c.printHeld;
        fake.altPrintHeldElsewhere = c.altPrintHeld;
        ::testing::internal::CaptureStderr();
        createWindows();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("\"pixalune --capture screen\"") != std::string::npos, c.advised) << err;
    }
    createOnSetUp = true;
}

TEST_F(HotkeyWindowTest, UnregisteringHotkeys_GivesTheCaptureKeysBack)
{
    fake.calls.clear();
    window->unregisterHotkeys();
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"unregisterCaptureHotkeys"}));
    EXPECT_FALSE(fake.hotkeysRegistered);
    // A press still on its way no longer reaches the window.
    pressPrint();
    EXPECT_EQ(window->captureFlow().state(), CaptureState::Idle);
}

TEST_F(HotkeyWindowTest, BothHotkeys_ShowTheCaptureAndEndInHeld)
{
    struct Case { const char* name; bool alt; Rect frame; };
    const Case cases[] = {{"Print", false, {0, 0, 640, 480}}, {"Alt+Print", true, {30, 20, 77, 53}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        fake.foreground = c.frame;
        window->helpPanel->show();
        window->aboutPanel->show();
        overlay->exitPanel->show();
        c.alt ? pressAltPrint() : pressPrint();
        EXPECT_EQ(window->captureFlow().state(), CaptureState::Held);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->banner->isHidden());
        EXPECT_TRUE(window->helpPanel->isHidden());
        EXPECT_FALSE(window->aboutPanel->isHidden());  // the about panel stays open
        EXPECT_TRUE(overlay->exitPanel->isHidden());
        EXPECT_FALSE(window->captureFlow().firstShowPending());
        const Bitmap want = screenArea(c.frame.left, c.frame.top, c.frame.right - c.frame.left, c.frame.bottom - c.frame.top);
        EXPECT_EQ(window->heldImage->picture(), want);
        EXPECT_EQ(window->heldImage->size(), QSize(want.width(), want.height()));
        EXPECT_EQ(fake.clipboardPicture, want);
        EXPECT_TRUE(fake.shownDialogs.empty());
    }
}

TEST_F(HotkeyWindowTest, Hotkeys_FocusSaveOnlyWhenItIsEnabled)
{
    for (bool alt : {false, true}) {
        for (bool enabled : {true, false}) {
            SCOPED_TRACE(::testing::Message() << (alt ? "Alt+Print" : "Print") << (enabled ? " enabled" : " disabled"));
            window->selectionButton->setFocus();
            window->saveButton->setEnabled(enabled);
            alt ? pressAltPrint() : pressPrint();
            EXPECT_EQ(window->focusWidget() == window->saveButton, enabled);
        }
    }
}

TEST_F(HotkeyWindowTest, Hotkeys_PaintClearRectBeforeLoading_AndKeepThePictureWhenTheClipboardHasNone)
{
    // A frame of zero width: nothing is captured, the clipboard is left empty.
    fake.foreground = Rect{10, 10, 10, 50};
    holdRedPicture(60, 40);
    CaptureFlowScene::setClearedArea(window->captureFlow(), {5, 6, 20, 30});
    pressAltPrint();
    const Bitmap& held = window->heldImage->picture();
    ASSERT_EQ(held.width(), 60);
    EXPECT_EQ(held.pixel(5, 6), kScrollBoxBlue);
    EXPECT_EQ(held.pixel(19, 29), kScrollBoxBlue);
    EXPECT_EQ(held.pixel(20, 29), kRed);
    EXPECT_EQ(held.pixel(19, 30), kRed);
    EXPECT_EQ(held.pixel(4, 6), kRed);
    EXPECT_EQ(window->captureFlow().state(), CaptureState::Held);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(HotkeyWindowTest, Hotkeys_PaintNothing_WhileClearRectIsEmpty)
{
    fake.foreground = Rect{10, 10, 10, 50};
    holdRedPicture(30, 20);
    pressAltPrint();
    Bitmap red(30, 20, fake.screenPixels.format());
    red.fillRect({0, 0, 30, 20}, kRed);
    EXPECT_EQ(window->heldImage->picture(), red);
}

TEST_F(HotkeyWindowTest, Print_DrawsTheCursorWhenTicked_ButALaterTrayScreenshotHasNone)
{
    pointerAt(100, 50);
    window->withCursorCheck->setChecked(true);
    pressPrint();
    EXPECT_EQ(window->heldImage->picture().pixel(100, 50), kRed);
    EXPECT_EQ(window->heldImage->picture().pixel(102, 50), fake.screenPixels.pixel(102, 50));
    // A tray screenshot afterwards does not contain the pointer.
    fake.clickTray(TrayClick::Left);
    EXPECT_EQ(fake.clipboardPicture.pixel(100, 50), fake.screenPixels.pixel(100, 50));
}

TEST_F(HotkeyWindowTest, Print_WithoutTick_HasNoCursor)
{
    pointerAt(100, 50);
    pressPrint();
    EXPECT_EQ(window->heldImage->picture(), fake.screenPixels);
}

TEST_F(HotkeyWindowTest, AltPrint_DrawsTheCursorRelativeToTheWindow)
{
    pointerAt(100, 50);
    fake.foreground = Rect{90, 45, 150, 95};
    window->withCursorCheck->setChecked(true);
    pressAltPrint();
    const Bitmap& held = window->heldImage->picture();
    EXPECT_EQ(held.pixel(10, 5), kRed);
    EXPECT_EQ(held.pixel(9, 5), fake.screenPixels.pixel(99, 50));
    // A whole-screen capture afterwards places the pointer on the screen, not in the window.
    pressPrint();
    EXPECT_EQ(window->heldImage->picture().pixel(100, 50), kRed);
    EXPECT_EQ(window->heldImage->picture().pixel(10, 5), fake.screenPixels.pixel(10, 5));
}

TEST_F(HotkeyWindowTest, AnExceptionInTheGrab_IsReportedAndStopsTheRemainingSteps)
{
    for (bool alt : {false, true}) {
        SCOPED_TRACE(alt ? "Alt+Print" : "Print");
        TearDown();
        SetUp();
        fake.foreground = Rect{30, 20, 77, 53};
        window->helpPanel->show();
        window->withCursorCheck->setChecked(true);
        fake.shownDialogs.clear();
        fake.clipboardLocked = true;
        alt ? pressAltPrint() : pressPrint();
        ASSERT_EQ(fake.shownDialogs.size(), 1u);
        EXPECT_EQ(fake.shownDialogs[0].text, EClipboardException().what());
        EXPECT_EQ(window->captureFlow().state(), CaptureState::Idle);
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->helpPanel->isHidden());
        EXPECT_FALSE(window->banner->isHidden());
        EXPECT_TRUE(window->captureFlow().firstShowPending());
        EXPECT_FALSE(window->heldImage->hasPicture());
        // Nothing of the failed grab outlives it, or later captures would place or draw the cursor wrongly:
        // the tray's screenshot has no pointer, the next Print has it where it is on the screen.
        fake.clipboardLocked = false;
        pointerAt(100, 50);
        fake.clickTray(TrayClick::Left);
        EXPECT_EQ(fake.clipboardPicture.pixel(100, 50), fake.screenPixels.pixel(100, 50));
        pressPrint();
        EXPECT_EQ(window->heldImage->picture().pixel(100, 50), kRed);
        EXPECT_EQ(window->heldImage->picture().pixel(70, 30), fake.screenPixels.pixel(70, 30));
    }
}

class HotkeyWindowTest16 : public HotkeyWindowTest {
protected:
    HotkeyWindowTest16() { screenFormat = PixelFormat::Rgb565; }
};

TEST_F(HotkeyWindowTest16, Print_HoldsTheCaptureInTheScreenFormat)
{
    pressPrint();
    EXPECT_EQ(window->heldImage->picture().format(), PixelFormat::Rgb565);
    EXPECT_EQ(window->heldImage->picture(), fake.screenPixels);
}

}  // namespace
}  // namespace pixalune
