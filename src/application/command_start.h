// How every command button of the main window starts.
#pragma once

#include "application/main_window_view.h"
#include "i18n/language_state.h"

namespace pixalune {

// An error from here on is the command's own, not the language switch's, and the
// about and help panels close.
void beginCommand(LanguageState& language, MainWindowView& view);

}  // namespace pixalune
