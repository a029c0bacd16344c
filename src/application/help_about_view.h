// What the help and about panels ask of the main window.
#pragma once

#include <optional>

#include "i18n/language.h"

namespace pixalune {

class HelpAboutView {
public:
    virtual ~HelpAboutView() = default;

    virtual void setHelpPanelVisible(bool visible) = 0;
    virtual bool helpPanelVisible() = 0;
    // The help box afresh: the tutorial in `language` with its emphasised spans, or
    // nothing for a language without one; the caret at its start, in sight.
    virtual void showTutorial(std::optional<Language> language) = 0;
    virtual void setAboutPanelVisible(bool visible) = 0;
};

}  // namespace pixalune
