// A main window the desktop minimized comes back, un-minimized, by every way the
// program shows it: the capture keys, the tray's left click, the capture command
// and the end of a selection.
#include <QApplication>
#include <functional>
#include <string>

#include "overlay_fixture.h"
#include "ui/main_window/capture_command.h"
#include "ui/selection_overlay/selection_overlay.h"

namespace pixalune::test {
namespace {

class MinimizedWindowTest : public OverlayFixture {
protected:
    // The desktop's minimize: the window stays "visible" to Qt, only its state changes.
    void minimizeAsTheDesktopDoes()
    {
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
        QApplication::processEvents();
        ASSERT_TRUE(window->windowState().testFlag(Qt::WindowMinimized));
    }
};

TEST_F(MinimizedWindowTest, EveryWayOfShowingTheWindow_TakesItOutOfTheMinimizedState)
{
    struct Way {
        const char* name;
        std::function<void(MainWindow&, SelectionOverlay&, FakePlatform&)> show;
    };
    const Way ways[] = {
        {"Print", [](MainWindow& w, SelectionOverlay&, FakePlatform&) { w.captureFlow().onCaptureKey(CaptureCommand::Screen); }},
        {"Alt+Print",
         [](MainWindow& w, SelectionOverlay&, FakePlatform&) { w.captureFlow().onCaptureKey(CaptureCommand::Window); }},
        {"a left tray click", [](MainWindow&, SelectionOverlay&, FakePlatform& f) { f.clickTray(TrayClick::Left); }},
        {"pixalune --capture screen",
         [](MainWindow& w, SelectionOverlay&, FakePlatform&) {
             runCaptureCommand(w, CaptureCommand::Screen, [](const std::string&) {});
         }},
        // Selection hides the minimized window; the selection's end shows it again.
        {"the end of a selection",
         [](MainWindow& w, SelectionOverlay& o, FakePlatform&) {
             w.onSelectionClicked();
             o.onKey(27);  // Escape
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        TearDown();
        SetUp();
        fake.clickTray(TrayClick::Left);  // shown once, so the next left click only brings it forward
        ASSERT_TRUE(window->isVisible());
        minimizeAsTheDesktopDoes();

        way.show(*window, *overlay, fake);
        QApplication::processEvents();

        EXPECT_FALSE(window->windowState().testFlag(Qt::WindowMinimized));
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(overlay->isVisible());
        EXPECT_TRUE(fake.shownDialogs.empty());
    }
}

}  // namespace
}  // namespace pixalune::test
