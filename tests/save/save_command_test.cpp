// The Save command through the main window, with a scripted save dialog and
// scripted answers to the message boxes (and once the real box, to press Escape on).
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "save/file_checks.h"
#include "platform/x11/x11_platform.h"
#include "save/save_support.h"
#include "support/next_message_box.h"
#include "ui/widgets/pictures.h"

namespace pixalune::testing_save {
namespace {

const std::string kOld = "older contents that must survive or vanish whole";

// What the user does in one opening of the dialog; names are relative to the test folder.
struct DialogRun {
    std::string typed;
    int filter = 1;
    bool confirm = true;
};

struct Box {
    MessageKind kind;
    MessageButtons buttons;
    std::string text;  // "{dir}" stands for the test folder
};

struct Written {
    std::string name;
    FileKind kind;
    int quality = 0;  // JPEG only
};

struct SaveCase {
    const char* title;
    std::vector<std::string> folders{};
    std::vector<std::string> existing{};    // files holding kOld before the first click
    bool english = false;
    bool noImageHeld = false;               // Minimize clicked first
    bool clipboardEmptied = false;          // another program emptied it
    int clicks = 1;
    std::vector<DialogRun> runs{};          // one per opening of the dialog, in turn
    std::deque<MessageAnswer> answers{};
    // expected
    std::vector<std::pair<std::string, int>> proposed{};  // name and filter each opening showed
    std::vector<Written> written{};
    std::vector<Box> boxes{};
    std::string nextFileName{};
    int nextFilterIndex = 1;
    bool focusToMinimize = false;
    PixelFormat heldFormat = PixelFormat::Bgrx32;
};

std::ostream& operator<<(std::ostream& os, const SaveCase& c) { return os << c.title; }

const char* const kBadName = "Pas de point dans le nom, SVP,\rni d'extension autre que jpg, bmp, gif ou png.";

Box badName() { return {MessageKind::Warning, MessageButtons::Ok, kBadName}; }
Box exists(const std::string& name)
{
    return {MessageKind::Confirmation, MessageButtons::YesNo, "{dir}/" + name + " existe déjà.\rVoulez-vous le remplacer ?"};
}

const SaveCase kCases[] = {
    {.title = "FreshStart_FirstFilter_WritesJpegAtQuality100",
     .runs = {{"capture", 1}},
     .proposed = {{"", 1}},
     .written = {{"capture.jpg", FileKind::Jpeg, 100}},
     .nextFileName = "{dir}/capture", .nextFilterIndex = 1, .focusToMinimize = true},
    {.title = "SecondFilter_BareName_WritesJpegAtQuality75",
     .runs = {{"capture", 2}},
     .proposed = {{"", 1}},
     .written = {{"capture.jpg", FileKind::Jpeg, 75}},
     .nextFileName = "{dir}/capture", .nextFilterIndex = 2, .focusToMinimize = true},
    {.title = "SecondFilter_NameWithPng_WritesPng",
     .runs = {{"capture.png", 2}},
     .proposed = {{"", 1}},
     .written = {{"capture.png", FileKind::Png}},
     .nextFileName = "{dir}/capture", .nextFilterIndex = 2, .focusToMinimize = true},
    {.title = "GifFilter_ShotJpg_WritesJpegAtQuality100",
     .runs = {{"shot.jpg", 4}},
     .proposed = {{"", 1}},
     .written = {{"shot.jpg", FileKind::Jpeg, 100}},
     .nextFileName = "{dir}/shot", .nextFilterIndex = 4, .focusToMinimize = true},
    {.title = "GifFilter_BareName_WritesGif_AndHeldImageBecomes24Bits",
     .runs = {{"capture", 4}},
     .proposed = {{"", 1}},
     .written = {{"capture.gif", FileKind::Gif}},
     .nextFileName = "{dir}/capture", .nextFilterIndex = 4, .focusToMinimize = true,
     .heldFormat = PixelFormat::Bgr24},
    {.title = "UpperCasePng_IsRefused_AndNextDialogHasEmptyName",
     .clicks = 2, .runs = {{"photo.PNG", 5}, {"", 5, false}},
     .proposed = {{"", 1}, {"", 5}},
     .boxes = {badName()},
     .nextFileName = "", .nextFilterIndex = 5},
    {.title = "MixedCaseJpg_IsRefused",
     .runs = {{"photo.Jpg", 1}},
     .proposed = {{"", 1}},
     .boxes = {badName()},
     .nextFileName = "", .nextFilterIndex = 1},
    {.title = "Jpeg_FourLetters_IsRefused",
     .runs = {{"photo.jpeg", 1}},
     .proposed = {{"", 1}},
     .boxes = {badName()},
     .nextFileName = "", .nextFilterIndex = 1},
    {.title = "DigitExtension_IsRefused",
     .runs = {{"photo.1", 3}},
     .proposed = {{"", 1}},
     .boxes = {badName()},
     .nextFileName = "", .nextFilterIndex = 3},
    {.title = "FolderWithDot_BareName_GetsTheFilterExtension",
     .folders = {"v1.2"},
     .runs = {{"v1.2/shot", 3}},
     .proposed = {{"", 1}},
     .written = {{"v1.2/shot.bmp", FileKind::Bmp}},
     .nextFileName = "{dir}/v1.2/shot", .nextFilterIndex = 3, .focusToMinimize = true},
    {.title = "XbmpEnding_WritesBmp_AndNextDialogProposesFourFewer",
     .clicks = 2, .runs = {{"a.xbmp", 1}, {"", 1, false}},
     .proposed = {{"", 1}, {"{dir}/a.", 1}},
     .written = {{"a.xbmp", FileKind::Bmp}},
     .nextFileName = "{dir}/a.", .nextFilterIndex = 1, .focusToMinimize = true},
    {.title = "ExistingFile_AnsweredNo_WritesNothing_AndForgetsBothNames",
     .existing = {"capture.bmp"},
     .runs = {{"capture", 3}}, .answers = {MessageAnswer::No},
     .proposed = {{"", 1}},
     .boxes = {exists("capture.bmp")},
     .nextFileName = "", .nextFilterIndex = 3},
    {.title = "ExistingGif_AnsweredNo_HeldImageAlreadyTaken",
     .existing = {"capture.gif"},
     .runs = {{"capture", 4}}, .answers = {MessageAnswer::No},
     .proposed = {{"", 1}},
     .boxes = {exists("capture.gif")},
     .nextFileName = "", .nextFilterIndex = 4, .heldFormat = PixelFormat::Bgr24},
    {.title = "ExistingFile_AnsweredYes_IsReplacedWhole",
     .existing = {"capture.jpg"},
     .runs = {{"capture", 2}}, .answers = {MessageAnswer::Yes},
     .proposed = {{"", 1}},
     .written = {{"capture.jpg", FileKind::Jpeg, 75}},
     .boxes = {exists("capture.jpg")},
     .nextFileName = "{dir}/capture", .nextFilterIndex = 2, .focusToMinimize = true},
    {.title = "SecondSave_ProposesTrimmedNameAndLastFilter",
     .clicks = 2, .runs = {{"capture", 5}, {"other", 5}},
     .proposed = {{"", 1}, {"{dir}/capture", 5}},
     .written = {{"capture.png", FileKind::Png}, {"other.png", FileKind::Png}},
     .nextFileName = "{dir}/other", .nextFilterIndex = 5, .focusToMinimize = true},
    {.title = "English_QuestionUsesEnglishFragments_ButtonsStayOuiNon",
     .existing = {"capture.bmp"}, .english = true,
     .runs = {{"capture", 3}}, .answers = {MessageAnswer::No},
     .proposed = {{"", 1}},
     .boxes = {{MessageKind::Confirmation, MessageButtons::YesNo, "{dir}/capture.bmp already exits.\rOverwrite ?"}},
     .nextFileName = "", .nextFilterIndex = 3},
    {.title = "English_BadNameUsesEnglishFragments",
     .english = true,
     .runs = {{"photo.PNG", 1}},
     .proposed = {{"", 1}},
     .boxes = {{MessageKind::Warning, MessageButtons::Ok,
                "No dot in the filename, please.\rOnly supported extensions : jpg, bmp, gif or png."}},
     .nextFileName = "", .nextFilterIndex = 1},
    {.title = "CancelledDialog_ChangesNothing",
     .runs = {{"", 1, false}},
     .proposed = {{"", 1}},
     .nextFileName = "", .nextFilterIndex = 1},
    {.title = "NoImageHeld_AfterMinimize_OnlyHidesPanels",
     .noImageHeld = true,
     .nextFileName = "", .nextFilterIndex = 1},
    {.title = "ClipboardEmptied_OnlyHidesPanels",
     .clipboardEmptied = true,
     .nextFileName = "", .nextFilterIndex = 1},
};

std::string expand(std::string text, const std::string& dir)
{
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
    return text;
}

std::set<std::string> filesUnder(const std::string& root)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file()) names.insert(std::filesystem::relative(entry.path(), root).string());
    return names;
}

class SaveCommand : public WindowTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveCommand, WritesAndRemembersAsTheUserChose)
{
    const SaveCase& c = GetParam();
    const std::string root = dir.path().toStdString();
    for (const auto& f : c.folders) std::filesystem::create_directories(path(f));
    for (const auto& f : c.existing) writeBytes(path(f), kOld);

    hold(letterF());
    if (c.noImageHeld) window->onMinimizeClicked();
    if (c.clipboardEmptied) fake.clear();
    QTemporaryDir settingsDir;
    if (c.english) {
        fake.settingsPath = settingsDir.path().toStdString() + "/Pixalune.ini";
        window->languageButton->click();
        ASSERT_EQ(window->language().code, "en");
        ASSERT_TRUE(fake.shownDialogs.empty());
    }
    window->language().switchedLast = true;
    window->helpPanel->show();
    window->aboutPanel->show();
    window->saveButton->setFocus();

    std::deque<DialogRun> runs(c.runs.begin(), c.runs.end());
    std::vector<std::pair<std::string, int>> proposed;
    fake.saveDialogScript = [&](SaveDialogSettings& s) {
        EXPECT_EQ(s.filter, "JPG - qual. 100%|*.jpg|JPG - qual. 75%|*.jpg|BMP|*.bmp|GIF|*.gif|PNG|*.png");
        proposed.emplace_back(s.fileName, s.filterIndex);
        if (runs.empty()) {
            ADD_FAILURE() << "the dialog opened once more than expected";
            return false;
        }
        const DialogRun run = runs.front();
        runs.pop_front();
        if (!run.confirm) return false;
        s.filterIndex = run.filter;
        s.fileName = root + "/" + run.typed;
        return true;
    };
    fake.dialogAnswers.assign(c.answers.begin(), c.answers.end());

    for (int i = 0; i < c.clicks; ++i) window->saveButton->click();

    // every click clears the language flag and closes both panels
    EXPECT_FALSE(window->language().switchedLast);
    EXPECT_FALSE(window->helpPanel->isVisibleTo(window.get()));
    EXPECT_FALSE(window->aboutPanel->isVisibleTo(window.get()));

    std::vector<std::pair<std::string, int>> expectedProposed;
    for (const auto& [name, index] : c.proposed) expectedProposed.emplace_back(expand(name, root), index);
    EXPECT_EQ(proposed, expectedProposed);
    EXPECT_TRUE(runs.empty()) << "dialog runs left unused";

    ASSERT_EQ(fake.shownDialogs.size(), c.boxes.size());
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
        EXPECT_EQ(fake.shownDialogs[i].kind, c.boxes[i].kind) << i;
        EXPECT_EQ(fake.shownDialogs[i].buttons, c.boxes[i].buttons) << i;
        EXPECT_EQ(fake.shownDialogs[i].text, expand(c.boxes[i].text, root)) << i;
    }

    std::set<std::string> expectedFiles(c.existing.begin(), c.existing.end());
    for (const auto& w : c.written) {
        expectedFiles.insert(w.name);
        const auto bytes = readBytes(path(w.name));
        EXPECT_EQ(kindOf(bytes), w.kind) << w.name << " is " << kindName(kindOf(bytes));
        if (w.kind == FileKind::Jpeg) {
            EXPECT_EQ(jpegQualityOf(bytes), w.quality) << w.name;
        }
    }
    // nothing else was written, not even a temporary file left behind
    EXPECT_EQ(filesUnder(root), expectedFiles);
    for (const auto& f : c.existing) {
        const bool replaced =
            std::any_of(c.written.begin(), c.written.end(), [&](const Written& w) { return w.name == f; });
        if (!replaced) {
            EXPECT_EQ(readBytes(path(f)), std::vector<std::uint8_t>(kOld.begin(), kOld.end())) << f;
        }
    }

    EXPECT_EQ(window->saveCommand().dialog().fileName, expand(c.nextFileName, root));
    EXPECT_EQ(window->saveCommand().dialog().filterIndex, c.nextFilterIndex);
    EXPECT_EQ(window->saveCommand().state().fileName, "");
    EXPECT_EQ(window->focusWidget(), c.focusToMinimize ? window->minimizeButton : window->saveButton);
    EXPECT_EQ(window->heldImage->picture().format(), c.heldFormat);
    EXPECT_EQ(window->captureFlow().state(), c.noImageHeld ? CaptureState::Idle : CaptureState::Held);
}

INSTANTIATE_TEST_SUITE_P(Table, SaveCommand, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.title); });

// ---- write failures ------------------------------------------------------------------

struct FailCase {
    const char* title;
    int filter;
    const char* ext;
};

std::ostream& operator<<(std::ostream& os, const FailCase& c) { return os << c.title; }

class SaveCommandFailure : public WindowTest, public ::testing::WithParamInterface<FailCase> {};

// Every format, JPEG included after its one quiet retry, reports the file that
// cannot be created once, keeps the path pending and leaves the dialog's name alone.
TEST_P(SaveCommandFailure, ParentIsRegularFile_ReportsCreateError_AndKeepsPathPending)
{
    const FailCase& c = GetParam();
    writeBytes(path("plain"), kOld);
    hold(letterF());
    window->saveButton->setFocus();
    fake.saveDialogScript = [&](SaveDialogSettings& s) {
        s.fileName = path("plain/shot");
        s.filterIndex = c.filter;
        return true;
    };
    const std::string target = path("plain/shot") + c.ext;

    window->saveButton->click();

    ASSERT_EQ(fake.shownDialogs.size(), 1u);
    EXPECT_EQ(fake.shownDialogs[0].text, "Impossible de créer le fichier " + target);
    EXPECT_EQ(fake.shownDialogs[0].kind, MessageKind::Information);
    EXPECT_EQ(fake.shownDialogs[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(window->saveCommand().state().fileName, target);
    EXPECT_EQ(window->saveCommand().dialog().fileName, path("plain/shot"));
    EXPECT_EQ(window->focusWidget(), window->saveButton);
    EXPECT_EQ(readBytes(path("plain")), std::vector<std::uint8_t>(kOld.begin(), kOld.end()));

    // the next click goes straight to the same path
    window->saveButton->click();
    EXPECT_EQ(fake.saveDialogRuns, 1);
    ASSERT_EQ(fake.shownDialogs.size(), 2u);
    EXPECT_EQ(fake.shownDialogs[1].text, "Impossible de créer le fichier " + target);
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveCommandFailure,
                         ::testing::Values(FailCase{"Jpeg", 1, ".jpg"}, FailCase{"Bmp", 3, ".bmp"},
                                           FailCase{"Gif", 4, ".gif"}, FailCase{"Png", 5, ".png"}),
                         [](const auto& info) { return std::string(info.param.title); });

// Escape on the replace question answers as No does: the question is the real
// message box, and Escape is pressed on it.
TEST_F(WindowTest, ExistingFile_EscapeOnTheRealQuestion_WritesNothing_AndForgetsBothNames)
{
    writeBytes(path("capture.png"), kOld);
    hold(letterF());
    window->saveButton->setFocus();
    fake.saveDialogScript = [&](SaveDialogSettings& s) {
        s.fileName = path("capture");
        s.filterIndex = 5;
        return true;
    };
    X11Platform real(programIcon);
    testing::NextMessageBox escape([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    fake.dialogAnswerer = [&](const FakePlatform::ShownDialog& d) {
        return real.dialogs().showMessage(d.text, d.kind, d.buttons);
    };

    window->saveButton->click();

    EXPECT_TRUE(escape.seen());
    ASSERT_EQ(fake.shownDialogs.size(), 1u);
    EXPECT_EQ(fake.shownDialogs[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(fake.shownDialogs[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(fake.shownDialogs[0].text, path("capture.png") + " existe déjà.\rVoulez-vous le remplacer ?");
    EXPECT_EQ(readBytes(path("capture.png")), std::vector<std::uint8_t>(kOld.begin(), kOld.end()));
    EXPECT_EQ(filesUnder(dir.path().toStdString()), std::set<std::string>{"capture.png"});
    EXPECT_EQ(window->saveCommand().dialog().fileName, "");
    EXPECT_EQ(window->saveCommand().dialog().filterIndex, 5);
    EXPECT_EQ(window->saveCommand().state().fileName, "");
    EXPECT_EQ(window->focusWidget(), window->saveButton);
}

// ---- links and special files ------------------------------------------------------

class SaveCommandTarget : public WindowTest {
protected:
    // One click on Save with `typed` and the PNG filter chosen in the dialog.
    void saveAsPng(const std::string& typed, std::deque<MessageAnswer> answers = {})
    {
        hold(letterF());
        window->saveButton->setFocus();
        fake.saveDialogScript = [&](SaveDialogSettings& s) {
            s.fileName = path(typed);
            s.filterIndex = 5;
            return true;
        };
        fake.dialogAnswers.assign(answers.begin(), answers.end());
        window->saveButton->click();
    }
    std::vector<std::uint8_t> old() const { return {kOld.begin(), kOld.end()}; }
};

TEST_F(SaveCommandTarget, ReplaceQuestionNamesTheLinksTarget_WhichIsWhatGetsReplaced)
{
    std::filesystem::create_directory(path("keep"));
    writeBytes(path("keep/real.png"), kOld);
    std::filesystem::create_symlink("keep/real.png", path("shot.png"));

    saveAsPng("shot", {MessageAnswer::Yes});

    ASSERT_EQ(fake.shownDialogs.size(), 1u);
    EXPECT_EQ(fake.shownDialogs[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(fake.shownDialogs[0].text, path("keep/real.png") + " existe déjà.\rVoulez-vous le remplacer ?");
    EXPECT_EQ(kindOf(readBytes(path("keep/real.png"))), FileKind::Png);
    EXPECT_TRUE(std::filesystem::is_symlink(path("shot.png")));
}

// A link the save must not follow is reported at once, with no question first:
// nothing would be replaced.
TEST_F(SaveCommandTarget, LinkThatMustNotBeFollowed_IsReportedWithoutAQuestion_AndWritesNothing)
{
    struct Case {
        const char* name;
        bool planted;   // someone else's link in a sticky folder open to everyone
    };
    for (const Case c : {Case{"dangling link", false}, Case{"planted link", true}}) {
        SCOPED_TRACE(c.name);
        if (c.planted && ::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
        const std::string folder = c.planted ? "shared" : "mine";
        std::filesystem::create_directory(path(folder));
        writeBytes(path("victim.png"), kOld);
        const std::string link = path(folder + "/shot.png");
        std::filesystem::create_symlink(c.planted ? path("victim.png") : path("later.png"), link);
        if (c.planted) {
            ASSERT_EQ(::chmod(path(folder).c_str(), 01777), 0);
            ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
        }
        fake.shownDialogs.clear();

        saveAsPng(folder + "/shot");

        ASSERT_EQ(fake.shownDialogs.size(), 1u);
        EXPECT_EQ(fake.shownDialogs[0].text, "Impossible de créer le fichier " + link);
        EXPECT_EQ(readBytes(path("victim.png")), old());
        EXPECT_FALSE(std::filesystem::exists(path("later.png")));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(window->saveCommand().state().fileName, link);
        window->saveCommand().state().fileName.clear();
    }
}

TEST_F(SaveCommandTarget, PipeInTheTargetsPlace_IsAskedAbout_ThenReportedAfterYes)
{
    ASSERT_EQ(::mkfifo(path("shot.png").c_str(), 0644), 0);

    saveAsPng("shot", {MessageAnswer::Yes});

    ASSERT_EQ(fake.shownDialogs.size(), 2u);
    EXPECT_EQ(fake.shownDialogs[0].text, path("shot.png") + " existe déjà.\rVoulez-vous le remplacer ?");
    EXPECT_EQ(fake.shownDialogs[1].text, "Impossible de créer le fichier " + path("shot.png"));
}

// The capture leaves the focus on Save: Enter saves, and Enter again then minimizes.
TEST_F(WindowTest, EnterOnFocusedSave_Saves_ThenEnterMinimizes)
{
    hold(letterF());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->saveButton->setFocus();
    fake.saveDialogScript = [&](SaveDialogSettings& s) {
        s.fileName = path("entered");
        s.filterIndex = 5;
        return true;
    };

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(kindOf(readBytes(path("entered.png"))), FileKind::Png);
    EXPECT_EQ(QApplication::focusWidget(), window->minimizeButton);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->captureFlow().state(), CaptureState::Idle);
}

// JPEG, GIF and PNG take the picture when the format object is made, before the
// overwrite question: a capture that arrives while the question is open (a hotkey is
// handled inside the modal box) must not end up in the file being saved.
TEST_F(WindowTest, CaptureDuringTheOverwriteQuestion_DoesNotReachTheFile)
{
    for (auto [filter, extension] : {std::pair{1, ".jpg"}, std::pair{4, ".gif"}, std::pair{5, ".png"}}) {
        SCOPED_TRACE(extension);
        const std::string reference = path(std::string("reference") + extension);
        const std::string target = path(std::string("target") + extension);
        writeBytes(target, kOld);
        fake.saveDialogScript = [&](SaveDialogSettings& s) {
            s.fileName = reference;
            s.filterIndex = filter;
            return true;
        };
        hold(letterF());
        window->onSaveClicked();
        ASSERT_NE(kindOf(readBytes(reference)), FileKind::None);

        Bitmap otherScreen(fake.screenPixels.width(), fake.screenPixels.height(), fake.screenPixels.format());
        otherScreen.fillRect({0, 0, otherScreen.width(), otherScreen.height()}, Rgb{250, 250, 10});
        fake.screenPixels = otherScreen;
        hold(letterF());
        fake.saveDialogScript = [&](SaveDialogSettings& s) {
            s.fileName = target;
            s.filterIndex = filter;
            return true;
        };
        int capturesDuringQuestion = 0;
        fake.onDialog = [&](const FakePlatform::ShownDialog& box) {
            if (box.kind != MessageKind::Confirmation) return;
            fake.pressHotkey(CaptureCommand::Screen);
            ++capturesDuringQuestion;
        };
        fake.dialogAnswers = {MessageAnswer::Yes};
        window->onSaveClicked();
        fake.onDialog = nullptr;

        EXPECT_EQ(capturesDuringQuestion, 1);
        EXPECT_EQ(window->heldImage->picture().width(), otherScreen.width());  // the capture did arrive
        EXPECT_EQ(readBytes(target), readBytes(reference));
    }
}

}  // namespace
}  // namespace pixalune::testing_save
