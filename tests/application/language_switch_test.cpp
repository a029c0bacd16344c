// The language switch, help and about on fake views and the fake platform: the
// settings file's bytes, every caption rewritten in its order, the Save messages,
// the exit panel, the help panel rebuilt, and what the panels do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "application/flow_scene.h"
#include "application/help_about.h"
#include "application/language_switch.h"
#include "errors/errors.h"
#include "i18n/about_texts.h"
#include "i18n/captions.h"

namespace pixalune::test {
namespace {

namespace fs = std::filesystem;

// The switch's output is compared with these byte for byte, so the CRLF line ends and every header
// byte must match.
const std::string kEnglishFile = "[Param\xE9trage]\r\nLangue=en\r\n";
const std::string kFrenchFile = "[Param\xE9trage]\r\nLangue=fr\r\n";
// This address is only passed to HelpAndAbout and checked among the platform's opened URLs.
const char* const kWebsite = "https://example.org/pixalune";

// The fixture derives from FlowScene, so the fake platform, language state, log, views and flow
// are base members, built before the members declared below. The members below are built in
// declaration order, so captionView and panels exist before helpAndAbout and languageSwitch take
// references to them.
class LanguageSwitchTest : public ::testing::Test, protected FlowScene {
protected:
    LanguageSwitchTest()
    {
        // Each test gets a folder named after itself, so tests never share a settings file.
        // remove_all first clears anything left by an aborted run.
        dir = fs::temp_directory_path() /
              ("pixalune-language-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fake.settingsPath = (dir / "Pixalune.ini").string();
    }
    ~LanguageSwitchTest() override { fs::remove_all(dir); }

    void startWith(const std::string& bytes)
    {
        // The bytes are written in binary so CRLF is not translated. The temporary stream closes
        // at the end of the statement, so the file is complete before startUp reads it.
        std::ofstream(fake.settingsPath, std::ios::binary) << bytes;
        languageSwitch.startUp();
    }
    std::string settingsBytes() const
    {
        std::ifstream in(fake.settingsPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Every row of the table as the views and the language state show it.
    void expectEveryRow(Language language)
    {
        for (const CaptionRow& row : captionTable()) {
            SCOPED_TRACE(row.number);
            // this->language is needed because the Language parameter hides the LanguageState
            // member of the same name.
            const std::string expected = captionText(row, language, this->language);
            if (isMessageFragment(row.item)) {
                EXPECT_EQ(fragment(row.item), expected);
            } else if (row.item == CaptionItem::ExitPanel) {
                EXPECT_EQ(overlay.exitCaption, expected);
            } else {
                // A row that was never captioned reads as an empty string through operator[], so
                // it fails as a mismatch rather than crashing.
                EXPECT_EQ(captionView.captions[row.item], expected);
            }
        }
    }

    const std::string& fragment(CaptionItem item) const
    {
        switch (item) {
        case CaptionItem::ExistsMessage: return language.existsText;
        case CaptionItem::OverwriteMessage: return language.overwriteText;
        case CaptionItem::NoDotMessage: return language.noDotText;
        // Every item other than the first three falls here; the function is only called for
        // message fragments.
        default: return language.onlyExtensionsText;
        }
    }

    fs::path dir;
    FakeCaptionView captionView;
    FakeHelpAboutView panels{log};
    HelpAndAbout helpAndAbout{fake, language, panels, kWebsite};
    LanguageSwitch languageSwitch{fake, language, captionView, mainView, helpAndAbout, flow};
};

TEST_F(LanguageSwitchTest, StartUp_WithoutAFile_IsFrench_AndCaptionsNothing)
{
    languageSwitch.startUp();
    EXPECT_EQ(language.code, "fr");
    EXPECT_FALSE(language.switchedLast);
    EXPECT_EQ(language.existsText, " existe déjà.");
    EXPECT_EQ(language.overwriteText, "Voulez-vous le remplacer ?");
    EXPECT_EQ(language.noDotText, "Pas de point dans le nom, SVP,");
    EXPECT_EQ(language.onlyExtensionsText, "ni d'extension autre que jpg, bmp, gif ou png.");
    EXPECT_TRUE(captionView.captions.empty());
    EXPECT_TRUE(fake.interfaceLanguages.empty());
    // Starting up only reads the file, so a missing file stays missing.
    EXPECT_FALSE(fs::exists(fake.settingsPath));
}

TEST_F(LanguageSwitchTest, StartUp_FollowsTheFile_AnUnknownCodeCaptionsNothing)
{
    const struct {
        const char* name;
        std::string bytes;
        std::string code;
        std::optional<Language> applied;
    } cases[] = {
        {"english", kEnglishFile, "en", Language::English},
        {"french", kFrenchFile, "fr", Language::French},
        {"other code", "[Param\xE9trage]\r\nLangue=de\r\n", "de", std::nullopt},
        {"no key", "[Param\xE9trage]\r\n", "xx", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by every case, so the views and the platform record are cleared
        // before each one.
        captionView.captions.clear();
        fake.interfaceLanguages.clear();
        // A case whose code names no language is expected to leave the interface language and the
        // captions untouched.
        startWith(c.bytes);
        EXPECT_EQ(language.code, c.code);
        if (c.applied) {
            EXPECT_EQ(fake.interfaceLanguages, std::vector<Language>{*c.applied});
            EXPECT_EQ(captionView.captions[CaptionItem::SaveButton],
                      captionText(captionRow(5), *c.applied, language));
        } else {
            EXPECT_TRUE(fake.interfaceLanguages.empty());
            EXPECT_TRUE(captionView.captions.empty());
            EXPECT_EQ(language.existsText, " existe déjà.");
        }
        // Reading never rewrites the file.
        EXPECT_EQ(settingsBytes(), c.bytes);
    }
}

TEST_F(LanguageSwitchTest, TheSwitch_WritesTheFile_AndRewritesEveryCaption)
{
    // With the overlay attached, the exit panel caption reaches overlay.exitCaption, which
    // expectEveryRow checks.
    flow.attachOverlay(&overlay);
    languageSwitch.startUp();
    const struct {
        std::string file;
        Language language;
    } turns[] = {{kEnglishFile, Language::English}, {kFrenchFile, Language::French}};
    for (const auto& t : turns) {
        SCOPED_TRACE(t.file);
        captionView.captions.clear();
        captionView.centred.clear();
        // The focus is cleared each turn so the check below proves that this click moved it to the
        // selection button.
        mainView.focus.clear();
        languageSwitch.onLanguageClicked();
        EXPECT_EQ(settingsBytes(), t.file);
        EXPECT_TRUE(language.switchedLast);
        expectEveryRow(t.language);
        ASSERT_FALSE(fake.interfaceLanguages.empty());
        EXPECT_EQ(fake.interfaceLanguages.back(), t.language);
        EXPECT_EQ(captionView.centred, (std::vector<CaptionItem>{CaptionItem::AboutText, CaptionItem::WebsiteLink,
                                                                 CaptionItem::KeysTitle}));
        EXPECT_EQ(mainView.focus, "selection");
    }
    EXPECT_EQ(language.existsText, " existe déjà.");
}

TEST_F(LanguageSwitchTest, TheSwitch_FromAnyOtherCode_GoesToFrench)
{
    // Any code other than fr or en counts as not French, yet the click goes to French rather than
    // English.
    startWith("[Param\xE9trage]\r\nLangue=de\r\n");
    languageSwitch.onLanguageClicked();
    EXPECT_EQ(language.code, "fr");
    EXPECT_EQ(settingsBytes(), kFrenchFile);
}

TEST_F(LanguageSwitchTest, AFileThatCannotBeWritten_StopsTheSwitchBeforeAnyCaption)
{
    languageSwitch.startUp();
    fake.settingsPath = (dir / "no-folder" / "Pixalune.ini").string();
    // A plain file sits where the folder should be, so writing the settings file fails.
    std::ofstream(dir / "no-folder") << "a file where the folder would be";
    EXPECT_THROW(languageSwitch.onLanguageClicked(), std::exception);
    // The error box then gives the advice for the settings file.
    EXPECT_TRUE(language.switchedLast);
    EXPECT_TRUE(captionView.captions.empty());
    EXPECT_TRUE(fake.interfaceLanguages.empty());
}

TEST_F(LanguageSwitchTest, TheSwitch_RebuildsAnOpenHelpPanel_InTheNewLanguage)
{
    languageSwitch.startUp();
    languageSwitch.onLanguageClicked();
    // Switching with help closed builds no tutorial.
    EXPECT_EQ(panels.tutorialsShown, 0);

    helpAndAbout.onHelpClicked();
    EXPECT_EQ(panels.tutorial, Language::English);
    languageSwitch.onLanguageClicked();
    // Opening help built one tutorial, and the switch rebuilt it as a second one while the panel
    // stayed open.
    EXPECT_EQ(panels.tutorialsShown, 2);
    EXPECT_EQ(panels.tutorial, Language::French);
    EXPECT_TRUE(panels.helpVisible);
}

TEST_F(LanguageSwitchTest, TheExitPanelCaption_IsFrenchOnlyForFr)
{
    const struct {
        const char* code;
        const char* caption;
    } cases[] = {{"fr", "Quitter Pixalune"}, {"en", "Exit"}, {"FR", "Exit"}, {"", "Exit"}, {"xx", "Exit"}};
    for (const auto& c : cases) EXPECT_EQ(exitPanelCaption(c.code), c.caption) << c.code;
}

TEST_F(LanguageSwitchTest, TheAboutPanel_TakesItsTextsInTheLanguageChosen)
{
    startWith(kEnglishFile);
    languageSwitch.captionAboutPanel();
    EXPECT_EQ(language.aboutFrench, aboutTextFrench());
    EXPECT_EQ(language.aboutEnglish, aboutTextEnglish());
    EXPECT_EQ(captionView.captions[CaptionItem::AboutText], aboutTextEnglish());
    EXPECT_EQ(captionView.captions[CaptionItem::WebsiteLink], "- website -\rOrvandine");

    // A code naming no language leaves both as the design made them.
    captionView.captions.clear();
    // The code is set directly, with no file or startUp, to reach the case where the code names no
    // language.
    language.code = "de";
    languageSwitch.captionAboutPanel();
    EXPECT_TRUE(captionView.captions.empty());
}

// ---- help and about ----------------------------------------------------------------------

TEST_F(LanguageSwitchTest, Help_ShowsTheTutorialOnceItIsWhole_AfterAPause)
{
    language.code = "fr";
    // The panel is preset as open, so the log shows it hidden before the tutorial is rebuilt and
    // shown again.
    panels.helpVisible = true;
    helpAndAbout.onHelpClicked();
    EXPECT_EQ(log, (std::vector<std::string>{"help.hide", "help.tutorial", "help.show"}));
    EXPECT_EQ(panels.tutorial, Language::French);
    EXPECT_EQ(fake.sleeps, std::vector<int>{100});

    // A code naming no language: an empty box.
    language.code = "de";
    helpAndAbout.onHelpClicked();
    EXPECT_EQ(panels.tutorial, std::nullopt);
}

TEST_F(LanguageSwitchTest, About_ClosesHelp_ClearsTheSwitchFlag_AndCloses)
{
    panels.helpVisible = true;
    // The flag is preset to show that opening about clears it.
    language.switchedLast = true;
    helpAndAbout.onAboutClicked();
    EXPECT_TRUE(panels.aboutVisible);
    EXPECT_FALSE(panels.helpVisible);
    EXPECT_FALSE(language.switchedLast);
    helpAndAbout.onAboutPanelClicked();
    EXPECT_FALSE(panels.aboutVisible);

    helpAndAbout.onWebsiteClicked();
    EXPECT_EQ(fake.openedUrls, std::vector<std::string>{kWebsite});

    panels.helpVisible = panels.aboutVisible = true;
    // A click on the background closes whichever of the two panels is open.
    helpAndAbout.onBackgroundClicked();
    EXPECT_FALSE(panels.helpVisible);
    EXPECT_FALSE(panels.aboutVisible);
}

}  // namespace
}  // namespace pixalune::test
