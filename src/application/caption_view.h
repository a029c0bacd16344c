// What the language switch asks of the main window: the captions of its controls.
#pragma once

#include <string>

#include "i18n/captions.h"

namespace pixalune {

class CaptionView {
public:
    virtual ~CaptionView() = default;

    // A control's caption ("\r" breaks a label's line); for the exit button, its hint.
    virtual void setCaption(CaptionItem control, const std::string& text) = 0;
    // Centres a label across its parent, its top kept.
    virtual void centreLabel(CaptionItem label) = 0;
};

}  // namespace pixalune
