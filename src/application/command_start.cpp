/*
 * Clears the language switch's claim on errors, then closes both panels.
 */
#include "application/command_start.h"

namespace pixalune {

void beginCommand(LanguageState& language, MainWindowView& view)
{
    language.switchedLast = false;
    view.hideAboutPanel();
    view.hideHelpPanel();
}

}  // namespace pixalune
