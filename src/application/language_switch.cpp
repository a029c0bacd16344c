/*
 * Keeps the interface language in the shared LanguageState and turns caption rows into calls on
 * the views. startUp sets French texts, then applySavedLanguage reads the settings file and runs
 * the start-up steps. onLanguageClicked toggles the code, writes the file and runs the switch
 * steps. applySteps walks a step list in order, and applyRow sends each row's text to the state's
 * message fragments, to the overlay's exit panel, or to the caption view.
 */
#include "application/language_switch.h"

#include "i18n/about_texts.h"
#include "i18n/language_setting.h"

namespace pixalune {

namespace {

constexpr int kExitPanelRow = 13;
constexpr int kAboutTextRow = 15;
constexpr int kWebsiteLinkRow = 16;

}  // namespace

std::string exitPanelCaption(const std::string& code)
{
    // Any code but fr gives English, and the text is built from a default LanguageState, not the
    // shared one.
    const Language language = code == "fr" ? Language::French : Language::English;
    return captionText(captionRow(kExitPanelRow), language, LanguageState{});
}

LanguageSwitch::LanguageSwitch(Platform& platform, LanguageState& language, CaptionView& captions,
                               MainWindowView& mainWindow, HelpAndAbout& helpAndAbout, CaptureFlow& capture)
    : platform_(platform), language_(language), captions_(captions), main_(mainWindow),
      helpAndAbout_(helpAndAbout), capture_(capture)
{
}

void LanguageSwitch::startUp()
{
    // The Save messages start in French and stay so when no settings file exists.
    language_.code = "fr";
    language_.switchedLast = false;
    language_.existsText = " existe déjà.";
    language_.overwriteText = "Voulez-vous le remplacer ?";
    language_.noDotText = "Pas de point dans le nom, SVP,";
    language_.onlyExtensionsText = "ni d'extension autre que jpg, bmp, gif ou png.";
    applySavedLanguage();
}

void LanguageSwitch::applySavedLanguage()
{
    const std::string path = platform_.process().settingsFilePath();
    if (!settingsFileExists(path)) return;
    // An unrecognised code is still stored, but no caption is rewritten; the next click turns it
    // into fr.
    language_.code = readLanguageSetting(path);
    if (const auto language = languageOf(language_.code)) {
        applySteps(startupCaptionSteps(*language), *language);
        platform_.setInterfaceLanguage(*language);
    }
}

void LanguageSwitch::onLanguageClicked()
{
    // Errors from here on belong to the switch until beginCommand clears the flag.
    language_.switchedLast = true;
    // Only fr maps to en, so en and any unrecognised code both become fr.
    language_.code = language_.code != "fr" ? "fr" : "en";
    writeLanguageSetting(platform_.process().settingsFilePath(), language_.code);
    const Language language = *languageOf(language_.code);
    applySteps(switchCaptionSteps(), language);
    platform_.setInterfaceLanguage(language);
    // An open help panel is rebuilt so that its tutorial follows the new language.
    if (helpAndAbout_.helpOpen()) helpAndAbout_.onHelpClicked();
    main_.focusSelectionButton();
}

void LanguageSwitch::captionAboutPanel()
{
    language_.aboutFrench = aboutTextFrench();
    language_.aboutEnglish = aboutTextEnglish();
    if (const auto language = languageOf(language_.code)) {
        captions_.setCaption(CaptionItem::AboutText, captionText(captionRow(kAboutTextRow), *language, language_));
        captions_.setCaption(CaptionItem::WebsiteLink, captionText(captionRow(kWebsiteLinkRow), *language, language_));
    }
}

void LanguageSwitch::applySteps(const std::vector<CaptionStep>& steps, Language language)
{
    for (const CaptionStep& step : steps) {
        if (step.kind == CaptionStep::ApplyRow)
            applyRow(captionRow(step.row), language);
        else
            captions_.centreLabel(step.label);
    }
}

void LanguageSwitch::applyRow(const CaptionRow& row, Language language)
{
    const std::string text = captionText(row, language, language_);
    if (isMessageFragment(row.item)) {
        setMessageFragment(language_, row.item, text);
    } else if (row.item == CaptionItem::ExitPanel) {
        // The overlay is made after the main window's start-up, and captions itself then.
        if (SelectionOverlayView* overlay = capture_.attachedOverlay()) overlay->setExitPanelCaption(text);
    } else {
        captions_.setCaption(row.item, text);
    }
}

}  // namespace pixalune
