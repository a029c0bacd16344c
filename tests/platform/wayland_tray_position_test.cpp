// Where a click that the tray host reports lands on the primary output's pixels.
#include <gtest/gtest.h>

#include "platform/wayland/tray_position.h"
#include "platform/wayland/wayland_connection.h"
#include "wayland_output_fixture.h"

namespace pixalune {
namespace {

TEST(WaylandTrayPosition, TheHostsPositionBecomesTheOutputsPixels_AndNoPositionItsTopRightCorner)
{
    struct Case {
        const char* name;
        WaylandOutput output;
        int x, y;
        Point expected;
    };
    const Case cases[] = {
        {"scale 1", describedOutput(1280, 800, 1, 0, 0, 0, 1280, 800), 1200, 12, {1200, 12}},
        {"scale 2", describedOutput(1280, 800, 2, 0, 0, 0, 640, 400), 600, 12, {1200, 24}},
        {"fractional 1.5", describedOutput(1500, 900, 2, 0, 0, 0, 1000, 600), 100, 10, {150, 15}},
        {"output right of another", describedOutput(1280, 800, 1, 0, 1920, 100, 1280, 800), 2000, 150, {80, 50}},
        {"click on another output", describedOutput(1280, 800, 1, 0, 1920, 0, 1280, 800), 100, 10, {-1820, 10}},
        {"no position", describedOutput(1280, 800, 1, 0, 0, 0, 1280, 800), 0, 0, {1280, 0}},
        {"no position, scale 2", describedOutput(1280, 800, 2, 0, 0, 0, 640, 400), 0, 0, {1280, 0}},
        {"no position, turned", describedOutput(1280, 800, 1, 1, 0, 0, 800, 1280), 0, 0, {800, 0}},
        {"the layout's corner on a second output", describedOutput(1280, 800, 1, 0, 1920, 0, 1280, 800), 0, 0, {1280, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(trayClickOnOutput(c.x, c.y, c.output), c.expected) << c.name;
}

}  // namespace
}  // namespace pixalune
