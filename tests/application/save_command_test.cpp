// The Save command on the fake platform with a fake main window: when it acts, the
// dialog, the name rules, the questions and their order, what is written, and
// what it keeps for the next click.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "application/capture_flow.h"
#include "application/flow_scene.h"
#include "application/save_command.h"
#include "errors/errors.h"
#include "support/fake_platform.h"

namespace pixalune::test {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SaveCommandTest : public ::testing::Test, protected FlowScene {
protected:
    SaveCommandTest()
    {
        dir = fs::temp_directory_path() / ("pixalune-save-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        language.existsText = " existe déjà.";
        language.overwriteText = "Voulez-vous le remplacer ?";
        language.noDotText = "Pas de point dans le nom, SVP,";
        language.onlyExtensionsText = "ni d'extension autre que jpg, bmp, gif ou png.";
        // A 6x5 screen of distinct pixels, captured with Print: the command's usual start.
        fake.screenPixels = Bitmap(6, 5, PixelFormat::Bgrx32);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                fake.screenPixels.setPixel(x, y, Rgb{static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(50 * y), 200});
        flow.attachOverlay(&overlay);
        flow.startUp();
    }
    ~SaveCommandTest() override { fs::remove_all(dir); }

    void capture()
    {
        flow.onCaptureKey(CaptureCommand::Screen);
        log.clear();
        mainView.focus.clear();
    }
    // The dialog confirms `name` (in the test's folder) with `filter`.
    void dialogAnswers(const std::string& name, int filter)
    {
        fake.saveDialogScript = [this, name, filter](SaveDialogSettings& settings) {
            settings.fileName = (dir / name).string();
            settings.filterIndex = filter;
            return true;
        };
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
    SaveCommand save{fake, language, flow, mainView};
};

TEST_F(SaveCommandTest, DoesNothing_WithoutACaptureOnTheClipboard_ButStillStartsTheCommand)
{
    const struct {
        const char* what;
        bool captured, clipboardCleared;
    } cases[] = {{"nothing captured", false, false}, {"the capture gone from the clipboard", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.captured) capture();
        if (c.clipboardCleared) fake.clear();
        language.switchedLast = true;
        mainView.aboutVisible = mainView.helpVisible = true;
        save.onSaveClicked();
        EXPECT_EQ(fake.saveDialogRuns, 0);
        EXPECT_TRUE(fake.shownDialogs.empty());
        EXPECT_FALSE(language.switchedLast);
        EXPECT_FALSE(mainView.aboutVisible);
        EXPECT_FALSE(mainView.helpVisible);
    }
}

// The dialog's filter completes a name without an extension; the format follows the name.
TEST_F(SaveCommandTest, WritesTheFormatTheNameAsks_WithTheFiltersExtensionWhenItHasNone)
{
    const struct {
        const char* typed;
        int filter;
        const char* written;
        const char* magic;
    } cases[] = {
        {"a", 1, "a.jpg", "\xFF\xD8"},    {"b", 2, "b.jpg", "\xFF\xD8"}, {"c", 3, "c.bmp", "BM"},
        {"d", 4, "d.gif", "GIF8"},        {"e", 5, "e.png", "\x89PNG"},  {"f.png", 3, "f.png", "\x89PNG"},
        {"g.bmp", 5, "g.bmp", "BM"},
    };
    capture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogAnswers(c.typed, c.filter);
        save.onSaveClicked();
        const std::string bytes = readFile(dir / c.written);
        EXPECT_EQ(bytes.substr(0, std::string(c.magic).size()), c.magic);
        EXPECT_TRUE(fake.shownDialogs.empty());
    }
}

TEST_F(SaveCommandTest, AfterAWrite_ProposesTheNameWithoutItsExtension_AndFocusesMinimize)
{
    capture();
    dialogAnswers("shot", 3);
    save.onSaveClicked();
    EXPECT_TRUE(fs::exists(dir / "shot.bmp"));
    EXPECT_EQ(save.dialog().fileName, path("shot"));
    EXPECT_EQ(save.dialog().filterIndex, 3);
    EXPECT_EQ(save.state().fileName, "");
    EXPECT_EQ(mainView.focus, "minimize");
}

TEST_F(SaveCommandTest, ACancelledDialog_WritesNothingAndKeepsTheNames)
{
    capture();
    save.dialog().fileName = path("before");
    fake.saveDialogScript = [](SaveDialogSettings& settings) {
        settings.fileName = "/ignored";
        return false;
    };
    save.onSaveClicked();
    EXPECT_EQ(fake.saveDialogRuns, 1);
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_EQ(save.state().fileName, "");
    EXPECT_EQ(mainView.focus, "");
}

TEST_F(SaveCommandTest, ANameOutsideTheFourFormats_IsRefusedWithTheWarning_AndBothNamesForgotten)
{
    capture();
    for (const char* name : {"a.txt", "shot.PNG", "x.jpeg"}) {
        SCOPED_TRACE(name);
        fake.shownDialogs.clear();
        dialogAnswers(name, 5);
        save.onSaveClicked();
        ASSERT_EQ(fake.shownDialogs.size(), 1u);
        EXPECT_EQ(fake.shownDialogs[0].text,
                  "Pas de point dans le nom, SVP,\rni d'extension autre que jpg, bmp, gif ou png.");
        EXPECT_EQ(fake.shownDialogs[0].kind, MessageKind::Warning);
        EXPECT_EQ(fake.shownDialogs[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(save.state().fileName, "");
        EXPECT_EQ(save.dialog().fileName, "");
        EXPECT_TRUE(fs::is_empty(dir));
    }
}

TEST_F(SaveCommandTest, AnExistingFile_IsReplacedOnlyAfterYes)
{
    capture();
    const struct {
        MessageAnswer answer;
        bool replaced;
    } cases[] = {{MessageAnswer::No, false}, {MessageAnswer::Yes, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replaced);
        std::ofstream(dir / "old.bmp", std::ios::binary) << "old bytes";
        fake.shownDialogs.clear();
        fake.dialogAnswers = {c.answer};
        save.dialog().fileName.clear();
        dialogAnswers("old.bmp", 3);
        save.onSaveClicked();
        ASSERT_EQ(fake.shownDialogs.size(), 1u);
        EXPECT_EQ(fake.shownDialogs[0].text, path("old.bmp") + " existe déjà.\rVoulez-vous le remplacer ?");
        EXPECT_EQ(fake.shownDialogs[0].kind, MessageKind::Confirmation);
        EXPECT_EQ(fake.shownDialogs[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(readFile(dir / "old.bmp").substr(0, 2) == "BM", c.replaced);
        // After No, the next click starts afresh: no name kept, none proposed.
        EXPECT_EQ(save.state().fileName, "");
        EXPECT_EQ(save.dialog().fileName, c.replaced ? path("old") : "");
    }
}

// GIF takes the picture before it asks: the held image is 24 bits even when the
// answer is No. The other formats change nothing the user sees before the answer.
TEST_F(SaveCommandTest, TheGifConversion_ComesBeforeTheQuestion)
{
    const struct {
        const char* name;
        int filter;
        PixelFormat heldAfterNo;
    } cases[] = {{"x.gif", 4, PixelFormat::Bgr24}, {"x.bmp", 3, PixelFormat::Bgrx32},
                 {"x.png", 5, PixelFormat::Bgrx32}, {"x.jpg", 1, PixelFormat::Bgrx32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture();
        std::ofstream(dir / c.name) << "old";
        fake.dialogAnswers = {MessageAnswer::No};
        dialogAnswers(c.name, c.filter);
        save.onSaveClicked();
        EXPECT_EQ(mainView.held.format(), c.heldAfterNo);
        EXPECT_EQ(readFile(dir / c.name), "old");
    }
}

TEST_F(SaveCommandTest, AFailedWrite_ReportsTheCreateError_AndKeepsTheNameForTheNextClick)
{
    capture();
    std::ofstream(dir / "file") << "a file, not a folder";
    dialogAnswers("file/shot.bmp", 3);
    try {
        save.onSaveClicked();
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Impossible de créer le fichier " + path("file/shot.bmp"));
    }
    EXPECT_EQ(save.state().fileName, path("file/shot.bmp"));
    // The next click writes the kept name again, without the dialog.
    fake.saveDialogRuns = 0;
    EXPECT_THROW(save.onSaveClicked(), std::exception);
    EXPECT_EQ(fake.saveDialogRuns, 0);
}

}  // namespace
}  // namespace pixalune::test
