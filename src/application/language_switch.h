// The interface language: French at start-up, the one the settings file names, and
// the language button, which writes the file and rewrites every caption.
#pragma once

#include <string>

#include "application/caption_view.h"
#include "application/capture_flow.h"
#include "application/help_about.h"
#include "application/main_window_view.h"
#include "i18n/captions.h"
#include "i18n/language_state.h"
#include "platform/platform.h"

namespace pixalune {

// The exit panel's caption for the interface language `code`.
std::string exitPanelCaption(const std::string& code);

class LanguageSwitch {
public:
    // The exit panel's caption goes to the overlay `capture` has, once it has one.
    LanguageSwitch(Platform& platform, LanguageState& language, CaptionView& captions, MainWindowView& mainWindow,
                   HelpAndAbout& helpAndAbout, CaptureFlow& capture);
    LanguageSwitch(const LanguageSwitch&) = delete;
    LanguageSwitch& operator=(const LanguageSwitch&) = delete;

    // French, the Save messages in French, then the language of the settings file if
    // there is one.
    void startUp();
    // French becomes English and any other code French; the file is written first.
    void onLanguageClicked();
    // The about panel's texts, in the language now chosen, before the panel is laid out.
    void captionAboutPanel();

private:
    void applySavedLanguage();
    void applySteps(const std::vector<CaptionStep>& steps, Language language);
    void applyRow(const CaptionRow& row, Language language);

    Platform& platform_;
    LanguageState& language_;
    CaptionView& captions_;
    MainWindowView& main_;
    HelpAndAbout& helpAndAbout_;
    CaptureFlow& capture_;
};

}  // namespace pixalune
