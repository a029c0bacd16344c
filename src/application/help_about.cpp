#include "application/help_about.h"

#include <utility>

namespace pixalune {

HelpAndAbout::HelpAndAbout(Platform& platform, LanguageState& language, HelpAboutView& view, std::string website)
    : platform_(platform), language_(language), view_(view), website_(std::move(website))
{
}

// Rebuilt at each click, in the language now chosen; the panel shows once it is whole.
void HelpAndAbout::onHelpClicked()
{
    view_.setHelpPanelVisible(false);
    view_.showTutorial(languageOf(language_.code));
    platform_.process().sleep(100);
    view_.setHelpPanelVisible(true);
}

void HelpAndAbout::onAboutClicked()
{
    language_.switchedLast = false;
    view_.setAboutPanelVisible(true);
    view_.setHelpPanelVisible(false);
}

void HelpAndAbout::onAboutPanelClicked() { view_.setAboutPanelVisible(false); }

// Opened by the desktop's default handler for the address; no shell runs.
// Whether it could be opened is not reported.
void HelpAndAbout::onWebsiteClicked() { platform_.process().openUrl(website_); }

void HelpAndAbout::onBackgroundClicked()
{
    view_.setAboutPanelVisible(false);
    view_.setHelpPanelVisible(false);
}

}  // namespace pixalune
