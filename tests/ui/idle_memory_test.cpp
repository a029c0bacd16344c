// Memory kept for the next save or paste goes back to the system once unused for a
// while, and at Minimize; the held picture and the clipboard's stay.
#include <gtest/gtest.h>

#include "image/pixel_blocks.h"
#include "output/gif/indexed_picture.h"
#include "output/save_buffers.h"
#include "support/window_fixture.h"

namespace pixalune::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class IdleMemoryTest : public WindowFixture {
protected:
    // What a capture leaves kept: the save buffers of the screen's size.
    void keepSaveBuffers()
    {
        reserveSaveBuffers(1280, 1024);
        ASSERT_GT(keptGifIndices().keptSize(), 0u);
        ASSERT_GT(pixelBlocks().waitingBytes(), 0u);
    }
    bool released() const { return keptGifIndices().keptSize() == 0 && pixelBlocks().waitingBytes() == 0; }
};

TEST_F(IdleMemoryTest, MemoryUnusedForTheIdleTimeIsReleased_RecentlyUsedMemoryIsNot)
{
    const milliseconds idle(MainWindow::kIdleMemoryReleaseMs);
    struct Case {
        const char* what;
        milliseconds unusedFor;
        bool release;
    } cases[] = {
        {"just used", milliseconds(0), false},
        {"a little under the idle time", idle - milliseconds(2000), false},
        {"the idle time", idle, true},
        {"hours", std::chrono::hours(3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keepSaveBuffers();
        const int before = fake.idleMemoryReleases;
        markKeptMemoryUse(steady_clock::now() - c.unusedFor);
        window->onIdleMemoryCheck();
        EXPECT_EQ(released(), c.release);
        EXPECT_EQ(fake.idleMemoryReleases - before, c.release ? 1 : 0);
    }
}

TEST_F(IdleMemoryTest, NothingUsedSinceTheLastReleaseIsNotReleasedAgain)
{
    keepSaveBuffers();
    markKeptMemoryUse(steady_clock::now() - std::chrono::hours(1));
    window->onIdleMemoryCheck();
    ASSERT_EQ(fake.idleMemoryReleases, 1);
    window->onIdleMemoryCheck();
    EXPECT_EQ(fake.idleMemoryReleases, 1);
}

TEST_F(IdleMemoryTest, MinimizeReleasesAtOnce_TheClipboardKeepsItsPicture)
{
    fake.screenPixels.fillRect({0, 0, 640, 480}, Rgb{10, 200, 30});
    keepSaveBuffers();
    fake.clipboardHas = true;
    fake.clipboardPicture = fake.screenPixels;
    markKeptMemoryUse();
    window->onMinimizeClicked();
    EXPECT_TRUE(released());
    EXPECT_EQ(fake.idleMemoryReleases, 1);
    ASSERT_TRUE(fake.hasBitmap());
    EXPECT_EQ(fake.bitmap().pixel(5, 5), (Rgb{10, 200, 30}));
}

}  // namespace
}  // namespace pixalune::testing
