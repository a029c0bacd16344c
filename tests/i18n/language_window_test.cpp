// The language switch, the start-up language, the help tutorial and the about
// panel, through the main window's handlers on the fake platform.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QGroupBox>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <string>

#include "errors/errors.h"
#include "i18n/captions.h"
#include "i18n/ini_file.h"
#include "i18n/tutorial.h"
#include "support/window_fixture.h"

namespace pixalune {
namespace {

namespace fs = std::filesystem;

// The bytes the program writes for each language: the section name in Windows-1252 and CRLF line
// ends.
const std::string kEnglishFile = "[Param\xE9trage]\r\nLangue=en\r\n";
const std::string kFrenchFile = "[Param\xE9trage]\r\nLangue=fr\r\n";

// The error dialog text expected in each language when an exception reaches the guard while
// switchedLast is set. Dialogs are compared against it byte for byte.
const std::string kAdviceEn =
    "Error encountered.\r\n\r\nUnder Windows Vista, check that you run Pixalune\r\nas an administrator.\r\n\r\n"
    "See Help ( \"?\" button ).";
const std::string kAdviceFr =
    "Erreur rencontrée.\r\n\r\nSous Vista, vérifiez bien que vous lancez Pixalune\r\nen tant qu'administrateur.\r\n\r\n"
    "Voir l'aide ( bouton \"?\" ).";

// The constructor turns off window creation on set-up, so each test can first place a settings
// file and then call createWindows itself.
class LanguageWindowTest : public testing::WindowFixture {
protected:
    LanguageWindowTest() { createOnSetUp = false; }

    void SetUp() override
    {
        WindowFixture::SetUp();
        // The process id plus the test name keeps the folders of concurrent runs and of different
        // tests apart.
        dir_ = fs::temp_directory_path() / ("pixalune_lang_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The fake platform reports this path as the settings file. Its "config" folder does not
        // exist until something creates it.
        fake.settingsPath = (dir_ / "config" / "Pixalune.ini").string();
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        fs::remove_all(dir_);
    }

    void writeSettings(const std::string& bytes)
    {
        // The parent folder is created first, since the default path's "config" folder is missing.
        fs::create_directories(fs::path(fake.settingsPath).parent_path());
        std::ofstream(fake.settingsPath, std::ios::binary) << bytes;
    }
    std::string settingsBytes() const
    {
        std::ifstream in(fake.settingsPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The file must be on disk before createWindows, which reads the language at start-up.
    void startWith(const std::string& bytes)
    {
        writeSettings(bytes);
        createWindows();
    }

    // What the window shows for a row of the caption table.
    std::string shown(CaptionItem item)
    {
        // Maps each caption row to what its widget shows: button text, group title, label caption
        // or tooltip. The message rows read the window's language strings, since no widget shows
        // them. The exit panel lives on the overlay and may be absent, hence the placeholder.
        MainWindow& f = *window;
        const auto label = [](ClickLabel* l) { return l->caption().toStdString(); };
        const auto button = [](QPushButton* b) { return b->text().toStdString(); };
        switch (item) {
        case CaptionItem::SelectionButton: return button(f.selectionButton);
        case CaptionItem::InvertButton: return button(f.invertButton);
        case CaptionItem::PrintSettingsButton: return button(f.printSettingsButton);
        case CaptionItem::PrintButton: return button(f.printButton);
        case CaptionItem::SaveButton: return button(f.saveButton);
        case CaptionItem::MinimizeButton: return button(f.minimizeButton);
        case CaptionItem::PrintGroup: return f.printGroup->title().toStdString();
        case CaptionItem::PrintSettingsBox: return f.printSettingsBox->title().toStdString();
        case CaptionItem::PrinterButton: return button(f.printerButton);
        case CaptionItem::LeftMarginLabel: return label(f.leftMarginLabel);
        case CaptionItem::TopMarginLabel: return label(f.topMarginLabel);
        case CaptionItem::ZoomLabel: return label(f.zoomLabel);
        case CaptionItem::ExitPanel: return overlay->exitPanel ? overlay->exitPanel->caption().toStdString() : "<no exit panel>";
        case CaptionItem::ExitButtonHint: return f.exitButton->toolTip().toStdString();
        case CaptionItem::AboutText: return label(f.aboutText);
        case CaptionItem::WebsiteLink: return label(f.websiteLink);
        case CaptionItem::ExistsMessage: return window->language().existsText;
        case CaptionItem::OverwriteMessage: return window->language().overwriteText;
        case CaptionItem::NoDotMessage: return window->language().noDotText;
        case CaptionItem::OnlyExtensionsMessage: return window->language().onlyExtensionsText;
        case CaptionItem::WholeScreenKeyLabel: return label(f.wholeScreenKeyLabel);
        case CaptionItem::ActiveWindowKeyLabel: return label(f.activeWindowKeyLabel);
        case CaptionItem::KeysTitle: return label(f.keysTitle);
        case CaptionItem::WithCursorLabel: return label(f.withCursorLabel);
        }
        // Reached only for a value outside the enum's named members. "?" then fails any row
        // comparison.
        return "?";
    }

    // Compares every row against captionText for the language, which also takes the window's
    // language state. A failure names the row number.
    void expectEveryRow(Language language)
    {
        for (const CaptionRow& row : captionTable())
            EXPECT_EQ(shown(row.item), captionText(row, language, window->language())) << "row " << row.number;
    }

    // The x that centres w horizontally in its parent, using integer division: a parent 101 wide
    // and a label 20 wide give 50 - 10 = 40.
    static int centredLeft(const QWidget* w) { return w->parentWidget()->width() / 2 - w->width() / 2; }

    // The handlers run as Qt runs them, through the guard.
    void click(void (MainWindow::*handler)()) { window->guarded([&] { (window.get()->*handler)(); }); }

    fs::path dir_;
};

// ---- start-up ---------------------------------------------------------------------

TEST_F(LanguageWindowTest, StartUp_WithoutSettingsFile_KeepsFrenchAndWritesNothing)
{
    // With no settings file, the window stays French, the switch flag stays clear, and start-up
    // creates no file.
    createWindows();
    EXPECT_EQ(window->language().code, "fr");
    EXPECT_FALSE(window->language().switchedLast);
    for (const CaptionRow& row : captionTable()) {
        // The print settings frame is skipped here because it still has its design text with
        // surrounding blanks, which is checked below.
        if (row.item == CaptionItem::PrintSettingsBox) continue;
        EXPECT_EQ(shown(row.item), captionText(row, Language::French, window->language())) << "row " << row.number;
    }
    // The design text of the print settings frame keeps its blanks until a language is applied.
    EXPECT_EQ(shown(CaptionItem::PrintSettingsBox), " Configuration impression ");
    EXPECT_FALSE(fs::exists(fake.settingsPath));
}

// A folder or a pipe where the file should be is no file: French, the about panel whole.
TEST_F(LanguageWindowTest, StartUp_WithSomethingElseThanAFileAtItsPlace_IsAFirstStart)
{
    // Each case puts a folder or a named pipe at the settings path. Start-up must not block on the
    // pipe and must treat both as no file.
    const struct {
        const char* what;
        void (*make)(const fs::path&);
    } cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directories(p); }},
        {"pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_ / "config");
        fs::create_directories(dir_ / "config");
        c.make(fake.settingsPath);
        createWindows();
        EXPECT_EQ(window->language().code, "fr");
        // Every row as on a first start (the print settings frame keeps its design text then).
        for (const CaptionRow& row : captionTable()) {
            if (row.item == CaptionItem::PrintSettingsBox) continue;
            EXPECT_EQ(shown(row.item), captionText(row, Language::French, window->language())) << "row " << row.number;
        }
        // The website link has a real caption, not the "Label7" design text that an unusable code
        // leaves.
        EXPECT_NE(shown(CaptionItem::WebsiteLink), "Label7");
        // TearDown removes the windows and the folder. The next case recreates the config folder
        // itself, and gtest still calls TearDown once more after the test.
        TearDown();
    }
}

TEST_F(LanguageWindowTest, StartUp_WithEnglishFile_ShowsEveryRowInEnglish)
{
    startWith(kEnglishFile);
    EXPECT_EQ(window->language().code, "en");
    expectEveryRow(Language::English);
    // The about text is the window's aboutEnglish string, which must not be empty for the
    // comparison to prove anything.
    EXPECT_EQ(shown(CaptionItem::AboutText), window->language().aboutEnglish);
    EXPECT_FALSE(window->language().aboutEnglish.empty());
    EXPECT_FALSE(window->language().switchedLast);
    // Start-up only reads, so the file's bytes are unchanged.
    EXPECT_EQ(settingsBytes(), kEnglishFile);
}

TEST_F(LanguageWindowTest, StartUp_WithFrenchFile_ShowsFrench)
{
    startWith(kFrenchFile);
    EXPECT_EQ(window->language().code, "fr");
    expectEveryRow(Language::French);
    // Once a language is applied, the frame title loses the blanks of its design text.
    EXPECT_EQ(shown(CaptionItem::PrintSettingsBox), "Configuration impression");
}

// Any code other than fr and en, and any file that cannot be used, leaves the
// design texts; the program still starts.
TEST_F(LanguageWindowTest, StartUp_WithOtherCodes_KeepsDesignTextsAndSpeaksEnglishOnlyWhereCodeIsNotFr)
{
    // The code is kept as read, or "xx" when nothing can be read. "FR" counts as another code,
    // since only "fr" and "en" are recognised. "binary" is the start of a PNG file, and "enormous"
    // is over kProfileFileMax.
    struct Case { const char* name; std::string bytes; std::string code; };
    const Case cases[] = {
        {"key missing", "[Param\xE9trage]\r\nAutre=en\r\n", "xx"},
        {"upper case", "[Param\xE9trage]\r\nLangue=FR\r\n", "FR"},
        {"section missing", "[Autre]\r\nLangue=en\r\n", "xx"},
        {"binary", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "xx"},
        {"enormous", kEnglishFile + std::string(kProfileFileMax, 'x'), "xx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startWith(c.bytes);
        EXPECT_EQ(window->language().code, c.code);
        for (const CaptionRow& row : captionTable()) {
            // The exit panel, about text, website link and frame title do not take their French
            // values with these codes, so they are checked against their design texts below.
            if (row.item == CaptionItem::ExitPanel || row.item == CaptionItem::AboutText || row.item == CaptionItem::WebsiteLink ||
                row.item == CaptionItem::PrintSettingsBox)
                continue;
            EXPECT_EQ(shown(row.item), captionText(row, Language::French, window->language())) << "row " << row.number;
        }
        EXPECT_EQ(shown(CaptionItem::PrintSettingsBox), " Configuration impression ");
        EXPECT_EQ(shown(CaptionItem::AboutText), "");
        EXPECT_EQ(shown(CaptionItem::WebsiteLink), "Label7");
        EXPECT_EQ(shown(CaptionItem::ExitPanel), "Exit");
        EXPECT_EQ(window->language().existsText, " existe déjà.");

        // switchedLast is set and then an exception is thrown through the guard. The dialog shows
        // the English advice, because the code is not "fr".
        window->language().switchedLast = true;
        window->guarded([] { throw Exception("boom"); });
        ASSERT_FALSE(fake.shownDialogs.empty());
        EXPECT_EQ(fake.shownDialogs.back().text, kAdviceEn);

        // TearDown then SetUp gives each case fresh windows and a fresh folder.
        TearDown();
        SetUp();
    }
}

// ---- the switch ---------------------------------------------------------------------

TEST_F(LanguageWindowTest, Switch_FromFrench_WritesEnAndAppliesEveryRow)
{
    // One click from French gives: code "en", the flag set, the file written in full, every row in
    // English, focus on the selection button, and no dialog.
    createWindows();
    click(&MainWindow::onLanguageClicked);
    EXPECT_EQ(window->language().code, "en");
    EXPECT_TRUE(window->language().switchedLast);
    EXPECT_EQ(settingsBytes(), kEnglishFile);
    expectEveryRow(Language::English);
    EXPECT_EQ(window->focusWidget(), window->selectionButton);
    EXPECT_TRUE(fake.shownDialogs.empty());

    // A second click goes back to French and rewrites the same key.
    click(&MainWindow::onLanguageClicked);
    EXPECT_EQ(window->language().code, "fr");
    EXPECT_EQ(settingsBytes(), kFrenchFile);
    expectEveryRow(Language::French);
    // After a switch, the French exit panel caption replaces the "Exit" design text.
    EXPECT_EQ(shown(CaptionItem::ExitPanel), "Quitter Pixalune");
    EXPECT_TRUE(window->language().switchedLast);
}

TEST_F(LanguageWindowTest, Switch_FromAnyOtherCode_GoesToFrench)
{
    // Any code other than "en", here "de", switches to French, not to English.
    startWith("[Param\xE9trage]\r\nLangue=de\r\n");
    click(&MainWindow::onLanguageClicked);
    EXPECT_EQ(window->language().code, "fr");
    EXPECT_EQ(settingsBytes(), kFrenchFile);
    expectEveryRow(Language::French);
}

TEST_F(LanguageWindowTest, Switch_LeavesOtherContentOfTheSettingsFile)
{
    // Only the value changes. The comment line and the other section are kept.
    startWith("; kept\r\n[Autre]\r\nx=1\r\n\r\n[Param\xE9trage]\r\nLangue=en\r\n");
    click(&MainWindow::onLanguageClicked);
    EXPECT_EQ(settingsBytes(), "; kept\r\n[Autre]\r\nx=1\r\n\r\n[Param\xE9trage]\r\nLangue=fr\r\n");
}

TEST_F(LanguageWindowTest, Switch_RecentresLabelsHorizontallyAndKeepsTheirTops)
{
    createWindows();
    // The tops are recorded before the switch. The website link's width must change with its new
    // text, so the recentring is really exercised.
    const int top1 = window->aboutText->y(), top7 = window->websiteLink->y(), top10 = window->keysTitle->y();
    const int width7 = window->websiteLink->width();
    click(&MainWindow::onLanguageClicked);
    EXPECT_NE(window->websiteLink->width(), width7);
    for (const QWidget* label : {static_cast<QWidget*>(window->aboutText), static_cast<QWidget*>(window->websiteLink),
                                 static_cast<QWidget*>(window->keysTitle)})
        EXPECT_EQ(label->x(), centredLeft(label)) << label->objectName().toStdString();
    EXPECT_EQ(window->aboutText->y(), top1);
    EXPECT_EQ(window->websiteLink->y(), top7);
    EXPECT_EQ(window->keysTitle->y(), top10);
}

// The about panel stays open and its texts change in place.
TEST_F(LanguageWindowTest, Switch_WithAboutPanelOpen_ChangesItsTextsInPlace)
{
    createWindows();
    click(&MainWindow::onAboutClicked);
    click(&MainWindow::onLanguageClicked);
    EXPECT_FALSE(window->aboutPanel->isHidden());
    EXPECT_EQ(shown(CaptionItem::AboutText), window->language().aboutEnglish);
    // "\r" separates the two lines of the link text.
    EXPECT_EQ(shown(CaptionItem::WebsiteLink), "- website -\rOrvandine");
}

// The tutorial is rebuilt in the new language and the panel stays shown. The help click and the
// switch each build it, so the fake records two sleeps of 100.
TEST_F(LanguageWindowTest, Switch_WithHelpPanelOpen_RebuildsTheTutorial)
{
    createWindows();
    click(&MainWindow::onHelpClicked);
    ASSERT_TRUE(window->helpText->toPlainText().startsWith("TUTORIEL"));
    click(&MainWindow::onLanguageClicked);
    EXPECT_TRUE(window->helpText->toPlainText().startsWith("TUTORIAL"));
    EXPECT_FALSE(window->helpPanel->isHidden());
    EXPECT_EQ(fake.sleeps, (std::vector<int>{100, 100}));
    EXPECT_EQ(window->focusWidget(), window->selectionButton);
}

// With the help panel hidden, the switch builds no tutorial: the box stays empty and no sleep is
// recorded.
TEST_F(LanguageWindowTest, Switch_WithHelpPanelHidden_DoesNotBuildIt)
{
    createWindows();
    click(&MainWindow::onLanguageClicked);
    EXPECT_TRUE(window->helpText->toPlainText().isEmpty());
    EXPECT_TRUE(window->helpPanel->isHidden());
    EXPECT_TRUE(fake.sleeps.empty());
}

// The settings file cannot be written: the advice in the new language, no
// caption changed, and the flag consumed so the next error speaks for itself.
TEST_F(LanguageWindowTest, Switch_WriteFailure_ShowsAdviceInNewLanguageThenOwnMessages)
{
    // "plain" is a regular file, so the settings path below it cannot be written.
    std::ofstream((dir_ / "plain").string()) << "a regular file";
    fake.settingsPath = (dir_ / "plain" / "Pixalune.ini").string();
    createWindows();
    std::vector<std::string> before;
    for (const CaptionRow& row : captionTable()) before.push_back(shown(row.item));

    // The switch still sets the code to "en". It shows the English advice once as an error, clears
    // switchedLast, and leaves every caption as before.
    click(&MainWindow::onLanguageClicked);
    EXPECT_EQ(window->language().code, "en");
    ASSERT_EQ(fake.shownDialogs.size(), 1u);
    EXPECT_EQ(fake.shownDialogs[0].text, kAdviceEn);
    EXPECT_EQ(fake.shownDialogs[0].kind, MessageKind::Error);
    EXPECT_FALSE(window->language().switchedLast);
    // Rows are looked up by number minus one in the list filled in table order. This holds only
    // while rows are numbered from 1 in table order.
    for (const CaptionRow& row : captionTable())
        EXPECT_EQ(shown(row.item), before[static_cast<std::size_t>(row.number - 1)]) << "row " << row.number;

    // With the flag cleared, the next error shows its own message, as information.
    window->guarded([] { throw EPrinter::noDefaultPrinter(); });
    ASSERT_EQ(fake.shownDialogs.size(), 2u);
    EXPECT_EQ(fake.shownDialogs[1].text, "Aucune imprimante par défaut sélectionnée");
    EXPECT_EQ(fake.shownDialogs[1].kind, MessageKind::Information);

    // A second failed switch returns to "fr" and shows the French advice.
    click(&MainWindow::onLanguageClicked);
    EXPECT_EQ(window->language().code, "fr");
    ASSERT_EQ(fake.shownDialogs.size(), 3u);
    EXPECT_EQ(fake.shownDialogs[2].text, kAdviceFr);
}

TEST_F(LanguageWindowTest, Switch_WriteFailure_TheErrorNamesTheFile)
{
    std::ofstream((dir_ / "plain").string()) << "a regular file";
    fake.settingsPath = (dir_ / "plain" / "Pixalune.ini").string();
    createWindows();
    try {
        // The handler is called directly, outside the guard, so the exception reaches the test
        // with the file path in its message.
        window->onLanguageClicked();
        FAIL() << "the switch should fail";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Impossible d'écrire dans " + fake.settingsPath);
    }
}

// ---- the help panel -------------------------------------------------------------------

class TutorialWindowTest : public LanguageWindowTest {
protected:
    // The character format of every position of the box's text.
    std::vector<QTextCharFormat> charFormats()
    {
        // Fills one format per document position by walking every fragment of every block.
        // Positions that no fragment covers keep a default-constructed format, which is neither
        // bold nor white.
        const QTextDocument* doc = window->helpText->document();
        std::vector<QTextCharFormat> formats(static_cast<std::size_t>(doc->characterCount()));
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                for (int i = 0; i < it.fragment().length(); ++i)
                    formats[static_cast<std::size_t>(it.fragment().position() + i)] = it.fragment().charFormat();
        return formats;
    }
    QTextBlock blockAt(int position) { return window->helpText->document()->findBlock(position); }
    // Converts points to the box's pixels at its logical DPI: 10 pt at 96 dpi gives 13.33.
    double px(int points) { return points * window->helpText->logicalDpiX() / 72.0; }
};

TEST_F(TutorialWindowTest, Build_InsertsTheTextWithOneCharacterBreaks_AndEmphasisesEverySpan)
{
    // Runs once for French and once for English, each with fresh windows.
    for (const auto& [file, language] : {std::pair{kFrenchFile, Language::French}, {kEnglishFile, Language::English}}) {
        SCOPED_TRACE(file);
        startWith(file);
        click(&MainWindow::onHelpClicked);
        const std::string text = tutorialText(language);
        // The box holds the text with each two-character break reduced to one character. Span
        // positions are mapped to the box in the same way by toSingleBreaks.
        EXPECT_EQ(window->helpText->toPlainText().toStdString(), withSingleBreaks(text));
        const std::vector<QTextCharFormat> formats = charFormats();
        std::vector<bool> inSpan(formats.size(), false);
        for (const Span& span : tutorialSpans(language)) {
            const Span at = toSingleBreaks(text, span);
            for (int i = at.start; i < at.start + at.length; ++i) inSpan[static_cast<std::size_t>(i)] = true;
        }
        // White bold exactly on the spans, nothing else bold or white.
        for (std::size_t i = 0; i < formats.size(); ++i) {
            const QTextCharFormat& f = formats[i];
            // Each position must be bold and white exactly when it lies inside a span. ASSERT
            // stops at the first wrong position.
            ASSERT_EQ(f.fontWeight() == QFont::Bold, inSpan[i]) << "at " << i;
            ASSERT_EQ(f.foreground().color() == QColor(Qt::white), inSpan[i]) << "at " << i;
            ASSERT_FALSE(f.fontItalic() || f.fontUnderline() || f.fontStrikeOut()) << "at " << i;
        }
        TearDown();
        SetUp();
    }
}

TEST_F(TutorialWindowTest, Build_SetsTheParagraphFormatsOfTheScript)
{
    createWindows();
    click(&MainWindow::onHelpClicked);
    const std::string text = tutorialText(Language::French);
    // Case positions are counted in the text with two-character breaks and mapped into the box's
    // text.
    const auto at = [&](int twoCharPosition) { return toSingleBreaks(text, {twoCharPosition, 0}).start; };

    // The first block, the title, is centred and belongs to no list.
    const QTextBlock title = blockAt(0);
    EXPECT_EQ(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(title.textList(), nullptr);

    struct Case { int position; bool bullets; int startPt; int offsetPt; };
    const Case cases[] = {
        {12, true, 0, 10},     // the tutorial script's step 2
        {38, true, 25, 10},    // step 3
        {360, true, 0, 10},    // step 4
        {821, false, 25, 0},   // step 7: the indent of step 5 stays
        {923, true, 25, 10},   // step 8
        {1197, true, 0, 10},   // step 10
        {1673, false, 0, 0},   // step 12
        {2453, true, 0, 10},   // step 25
    };
    for (const Case& c : cases) {
        const QTextBlock block = blockAt(at(c.position));
        EXPECT_EQ(block.textList() != nullptr, c.bullets) << c.position;
        EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft) << c.position;
        // The expected margin is start plus offset in points, turned into pixels: step 3's 25 + 10
        // gives 35 pt.
        EXPECT_DOUBLE_EQ(block.blockFormat().leftMargin(), px(c.startPt + c.offsetPt)) << c.position;
    }
}

TEST_F(TutorialWindowTest, Build_PutsTheCaretAtTheStart_WaitsAndShows)
{
    createWindows();
    // The panel is hidden first. After scrolling to the bottom, a second click must rebuild the
    // text rather than append to it, return the caret and the scroll bar to 0, and show the panel.
    window->helpPanel->hide();
    click(&MainWindow::onHelpClicked);
    window->helpText->verticalScrollBar()->setValue(window->helpText->verticalScrollBar()->maximum());
    click(&MainWindow::onHelpClicked);   // again: rebuilt, not appended
    EXPECT_EQ(window->helpText->toPlainText().count("TUTORIEL"), 1);
    EXPECT_EQ(window->helpText->textCursor().position(), 0);
    EXPECT_EQ(window->helpText->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(window->helpPanel->isHidden());
    EXPECT_EQ(fake.sleeps, (std::vector<int>{100, 100}));
}

TEST_F(TutorialWindowTest, Build_WithOtherCode_ShowsAnEmptyBox)
{
    // With code "xx" there is no tutorial text, but the panel still shows, with an empty box.
    startWith("[Param\xE9trage]\r\nLangue=xx\r\n");
    click(&MainWindow::onHelpClicked);
    EXPECT_TRUE(window->helpText->toPlainText().isEmpty());
    EXPECT_FALSE(window->helpPanel->isHidden());
}

TEST_F(TutorialWindowTest, Build_LeavesTheAboutPanelAndTheFlag)
{
    // Opening help leaves the about panel open and the flag set.
    createWindows();
    click(&MainWindow::onAboutClicked);
    window->language().switchedLast = true;
    click(&MainWindow::onHelpClicked);
    EXPECT_FALSE(window->aboutPanel->isHidden());
    EXPECT_TRUE(window->language().switchedLast);
}

// ---- the about panel -------------------------------------------------------------------

TEST_F(LanguageWindowTest, AboutPanel_IsLaidOutAtStartUp)
{
    createWindows();
    const QWidget* pc = window->aboutPanel;
    // The panel is half the scroll box's width. Each label is centred. aboutText's bottom sits at
    // the panel's middle, the title is one of its own heights from the top, and the link starts
    // half aboutText's height below aboutText. The panel starts hidden.
    EXPECT_EQ(pc->width(), window->scrollBox->width() / 2);
    EXPECT_EQ(shown(CaptionItem::AboutText), window->language().aboutFrench);
    EXPECT_EQ(window->language().aboutFrench, "© Orvandine - décembre 2026\r\rde Windows 95 à Windows 7 (32 bits et 64 bits)");
    EXPECT_EQ(window->language().aboutEnglish, "© Orvandine - December 2026\r\rfrom Windows 95 to Windows 7 (32-bit and 64-bit)");
    const QWidget* l1 = window->aboutText;
    const QWidget* l2 = window->aboutTitle;
    const QWidget* l7 = window->websiteLink;
    EXPECT_EQ(l1->x(), pc->width() / 2 - l1->width() / 2);
    EXPECT_EQ(l1->y(), pc->height() / 2 - l1->height());
    EXPECT_EQ(l2->x(), pc->width() / 2 - l2->width() / 2);
    EXPECT_EQ(l2->y(), l2->height());
    EXPECT_EQ(l7->x(), pc->width() / 2 - l7->width() / 2);
    EXPECT_EQ(l7->y(), l1->y() + l1->height() + l1->height() / 2);
    EXPECT_EQ(shown(CaptionItem::WebsiteLink), "Accès au site\rOrvandine");
    EXPECT_TRUE(pc->isHidden());
}

TEST_F(LanguageWindowTest, AboutPanel_ShowsHidesAndOpensTheSite)
{
    createWindows();
    click(&MainWindow::onHelpClicked);
    // Opening the about panel hides the help panel and clears switchedLast.
    window->language().switchedLast = true;
    click(&MainWindow::onAboutClicked);
    EXPECT_FALSE(window->aboutPanel->isHidden());
    EXPECT_TRUE(window->helpPanel->isHidden());
    EXPECT_FALSE(window->language().switchedLast);

    click(&MainWindow::onWebsiteClicked);
    // Through the fake, the link opens PIXALUNE_WEBSITE once, and the panel stays open.
    EXPECT_EQ(fake.openedUrls, (std::vector<std::string>{PIXALUNE_WEBSITE}));
    EXPECT_FALSE(window->aboutPanel->isHidden());

    // A click on the panel, or on either of its texts.
    const std::function<void()> clicks[] = {[this] { emit window->aboutPanel->clicked(); },
                                            [this] { emit window->aboutText->clicked(); },
                                            [this] { emit window->aboutTitle->clicked(); }};
    // A click on the panel or on either text hides it again, and help stays hidden.
    for (const auto& clickInside : clicks) {
        click(&MainWindow::onAboutClicked);
        ASSERT_FALSE(window->aboutPanel->isHidden());
        clickInside();
        EXPECT_TRUE(window->aboutPanel->isHidden());
        EXPECT_TRUE(window->helpPanel->isHidden());
    }
}

TEST_F(LanguageWindowTest, AboutPanel_WithOtherCode_LinkStillOpensTheSite)
{
    // A section with no key gives code "xx". The link keeps its "Label7" design text yet still
    // opens the site.
    startWith("[Param\xE9trage]\r\n");
    click(&MainWindow::onAboutClicked);
    click(&MainWindow::onWebsiteClicked);
    EXPECT_EQ(fake.openedUrls.size(), 1u);
    EXPECT_EQ(shown(CaptionItem::WebsiteLink), "Label7");
}

}  // namespace
}  // namespace pixalune
