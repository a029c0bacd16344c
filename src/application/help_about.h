// The help panel with its tutorial, the about panel and the website link.
#pragma once

#include <string>

#include "application/help_about_view.h"
#include "i18n/language_state.h"
#include "platform/platform.h"

namespace pixalune {

class HelpAndAbout {
public:
    // `website`: the address the about panel's link opens.
    HelpAndAbout(Platform& platform, LanguageState& language, HelpAboutView& view, std::string website);
    HelpAndAbout(const HelpAndAbout&) = delete;
    HelpAndAbout& operator=(const HelpAndAbout&) = delete;

    bool helpOpen() { return view_.helpPanelVisible(); }

    void onHelpClicked();
    void onAboutClicked();
    // The about panel or one of its texts.
    void onAboutPanelClicked();
    void onWebsiteClicked();
    // A click on the window's background or on a control that does nothing.
    void onBackgroundClicked();

private:
    Platform& platform_;
    LanguageState& language_;
    HelpAboutView& view_;
    std::string website_;
};

}  // namespace pixalune
