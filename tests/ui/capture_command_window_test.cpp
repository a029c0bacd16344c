// `pixalune --capture ...` as the running copy's main window receives it, on the
// fake platform: each word runs what its key or button runs, a failure is answered
// with its message before the error box shows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "support/window_fixture.h"
#include "ui/main_window/capture_command.h"

namespace pixalune {
namespace {

class CaptureCommandWindowTest : public testing::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        for (int y = 0; y < fake.screenPixels.height(); ++y)
            for (int x = 0; x < fake.screenPixels.width(); ++x)
                fake.screenPixels.setPixel(x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 31});
    }

    // Runs the command; returns every answer given, each with the number of
    // dialogs shown at that moment.
    std::vector<std::pair<std::string, std::size_t>> run(CaptureCommand command)
    {
        std::vector<std::pair<std::string, std::size_t>> answers;
        runCaptureCommand(*window, command, [&](const std::string& failure) {
            answers.emplace_back(failure, fake.shownDialogs.size());
        });
        return answers;
    }

    Bitmap screenArea(const Rect& r) { return fake.grab(r); }
};

TEST_F(CaptureCommandWindowTest, ScreenAndWindow_DoWhatTheirHotkeysDo)
{
    struct Case {
        CaptureCommand command;
        Rect captured;
    };
    const Rect frame{30, 20, 77, 53};
    for (const Case& c : {Case{CaptureCommand::Screen, {0, 0, 640, 480}}, Case{CaptureCommand::Window, frame}}) {
        SCOPED_TRACE(std::string(captureCommandWord(c.command)));
        TearDown();
        SetUp();
        fake.foreground = frame;
        const auto answers = run(c.command);
        EXPECT_EQ(answers, (std::vector<std::pair<std::string, std::size_t>>{{"", 0}}));
        const Bitmap want = screenArea(c.captured);
        EXPECT_EQ(fake.clipboardPicture, want);
        EXPECT_EQ(window->heldImage->picture(), want);
        EXPECT_EQ(window->captureFlow().state(), CaptureState::Held);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->focusWidget(), window->saveButton);
        EXPECT_TRUE(fake.shownDialogs.empty());
    }
}

TEST_F(CaptureCommandWindowTest, Selection_DoesWhatTheButtonDoes)
{
    window->show();
    const auto answers = run(CaptureCommand::Selection);
    EXPECT_EQ(answers, (std::vector<std::pair<std::string, std::size_t>>{{"", 0}}));
    EXPECT_EQ(window->captureFlow().state(), CaptureState::AwaitingPress);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(fake.clipboardSets, 0);
}

// A copy never shown (no tray icon was ever clicked, as on GNOME) has the overlay as
// it was made: the drag must not find the tray's exit panel on it.
TEST_F(CaptureCommandWindowTest, Selection_FromACopyNeverShown_ShowsTheOverlayWithoutTheExitPanel)
{
    const auto answers = run(CaptureCommand::Selection);
    EXPECT_EQ(answers, (std::vector<std::pair<std::string, std::size_t>>{{"", 0}}));
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_FALSE(overlay->exitPanel->isVisible());
}

TEST_F(CaptureCommandWindowTest, AFailure_IsAnswered_AndItsBoxShowsOnlyOnceTheCommandHasReturned)
{
    for (CaptureCommand c : {CaptureCommand::Screen, CaptureCommand::Window}) {
        SCOPED_TRACE(std::string(captureCommandWord(c)));
        TearDown();
        SetUp();
        fake.shownDialogs.clear();
        fake.clipboardLocked = true;
        const auto answers = run(c);
        EXPECT_EQ(answers, (std::vector<std::pair<std::string, std::size_t>>{{EClipboardException().what(), 0}}));
        // The box, which runs a loop until closed, has not held up the command.
        EXPECT_TRUE(fake.shownDialogs.empty());
        QCoreApplication::processEvents();
        ASSERT_EQ(fake.shownDialogs.size(), 1u);
        EXPECT_EQ(fake.shownDialogs[0].text, EClipboardException().what());
        EXPECT_EQ(window->captureFlow().state(), CaptureState::Idle);
    }
}

// While a failure's box is open (its loop running), the same failure again is
// answered but its box is not stacked over the first; another failure still shows,
// and once the box is closed the same failure shows again.
TEST_F(CaptureCommandWindowTest, AFailureAlreadyOnScreen_IsAnswered_ButNotShownAgain)
{
    fake.clipboardLocked = true;
    const std::string failure = EClipboardException().what();
    std::vector<std::pair<std::string, std::size_t>> inside;
    bool repeated = false;
    fake.onDialog = [&](const FakePlatform::ShownDialog&) {
        if (repeated) return;
        repeated = true;
        inside = run(CaptureCommand::Screen);
        QCoreApplication::processEvents();
        window->guarded([&] { throw Exception(failure); });
        window->guarded([] { throw Exception("Une autre erreur"); });
    };
    run(CaptureCommand::Screen);
    QCoreApplication::processEvents();
    EXPECT_EQ(inside, (std::vector<std::pair<std::string, std::size_t>>{{failure, 1}}));
    ASSERT_EQ(fake.shownDialogs.size(), 2u);
    EXPECT_EQ(fake.shownDialogs[0].text, failure);
    EXPECT_EQ(fake.shownDialogs[1].text, "Une autre erreur");

    run(CaptureCommand::Window);
    QCoreApplication::processEvents();
    ASSERT_EQ(fake.shownDialogs.size(), 3u);
    EXPECT_EQ(fake.shownDialogs[2].text, failure);
}

// The socket is made where the single-instance lock is held, and a copy that holds
// none listens nowhere: no other folder is safe from other users.
TEST_F(CaptureCommandWindowTest, TheCopyListensInTheFolderOfItsLock_AndNowhereWithoutOne)
{
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/pixalune-lock-folder-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;

    fake.lockFolder = folder;
    auto listener = listenForCaptureCommands(*window);
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->path(), folder + "/pixalune-capture.socket");
    EXPECT_TRUE(fs::is_socket(listener->path()));
    listener.reset();

    fake.lockFolder.clear();
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    ::testing::internal::CaptureStderr();
    listener = listenForCaptureCommands(*window);
    const std::string said = ::testing::internal::GetCapturedStderr();
    fs::current_path(before);
    EXPECT_EQ(listener, nullptr);
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(said,
              "pixalune: pixalune --capture is unavailable: this copy holds no single-instance lock in a private "
              "folder, the only place it listens\n");
    fs::remove_all(folder);
}

TEST_F(CaptureCommandWindowTest, ACommandDuringACapture_IsRefusedAtOnce_InTheInterfaceLanguage)
{
    struct Case {
        const char* code;
        std::string refusal;
    };
    for (const Case& c : {Case{"fr", "Une capture est déjà en cours."}, Case{"en", "A capture is already in progress."}}) {
        SCOPED_TRACE(c.code);
        TearDown();
        SetUp();
        window->language().code = c.code;
        std::vector<std::string> nested;
        int grabs = 0;
        // The grab waits on the desktop, running the loop, where the second command is read.
        fake.onScreenSizeQuery = [&] {
            if (grabs++ > 0) return;
            runCaptureCommand(*window, CaptureCommand::Window, [&](const std::string& failure) { nested.push_back(failure); });
        };
        const int setsBefore = fake.clipboardSets;
        const auto answers = run(CaptureCommand::Screen);
        EXPECT_EQ(answers, (std::vector<std::pair<std::string, std::size_t>>{{"", 0}}));
        EXPECT_EQ(nested, std::vector<std::string>{c.refusal});
        EXPECT_EQ(fake.clipboardSets, setsBefore + 1);
        EXPECT_EQ(fake.clipboardPicture, screenArea({0, 0, 640, 480}));
        EXPECT_FALSE(window->captureFlow().captureInProgress());
        const std::size_t boxesBefore = fake.shownDialogs.size();
        QCoreApplication::processEvents();
        EXPECT_EQ(fake.shownDialogs.size(), boxesBefore) << "a refusal showed a box";
        // Once the capture is over, the next command runs.
        fake.foreground = Rect{30, 20, 77, 53};
        EXPECT_EQ(run(CaptureCommand::Window), (std::vector<std::pair<std::string, std::size_t>>{{"", 0}}));
        EXPECT_EQ(fake.clipboardPicture, screenArea({30, 20, 77, 53}));
    }
}

}  // namespace
}  // namespace pixalune
