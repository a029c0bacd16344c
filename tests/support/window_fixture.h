// The two windows on the fake platform, created as the program creates them:
// the main window and its start-up, then the overlay and its start-up. Both are
// made afresh for each test, so every test starts from the windows' first state.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ui/selection_overlay/selection_overlay.h"
#include "support/fake_platform.h"
#include "ui/main_window/main_window.h"

namespace pixalune::testing {

class WindowFixture : public ::testing::Test {
protected:
    // Screen size of the fake platform; override before SetUp (e.g. in a
    // derived fixture's constructor) or call createWindows() yourself.
    int screenWidth = 640;
    int screenHeight = 480;
    PixelFormat screenFormat = PixelFormat::Bgrx32;
    // When false, SetUp leaves creation to the test (to script the fake first).
    bool createOnSetUp = true;

    FakePlatform fake;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<SelectionOverlay> overlay;

    void SetUp() override
    {
        fake.screenPixels = Bitmap(screenWidth, screenHeight, screenFormat);
        if (createOnSetUp) createWindows();
    }

    void createWindows()
    {
        if (fake.screenPixels.width() != screenWidth || fake.screenPixels.height() != screenHeight)
            fake.screenPixels = Bitmap(screenWidth, screenHeight, screenFormat);
        window = std::make_unique<MainWindow>(fake);
        window->startUp();
        MainWindow& w = *window;
        overlay = std::make_unique<SelectionOverlay>(
            w.captureFlow(), [&w](const std::function<void()>& handler) { w.guarded(handler); }, fake);
        window->attachOverlay(overlay.get());
        overlay->startUp(w.language().code);
    }

    void TearDown() override
    {
        if (overlay) overlay->hide();
        if (window) window->hide();
        if (window) window->attachOverlay(nullptr);
        overlay.reset();
        window.reset();
    }
};

}  // namespace pixalune::testing
