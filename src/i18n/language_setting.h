// The interface language kept in the settings file.
#pragma once

#include <string>

#include "i18n/language.h"

namespace pixalune {

// The saved code, or "xx" when the file, its section or its key is missing or unreadable.
std::string readLanguageSetting(const std::string& settingsPath);

// Raises EIniFileException when the file cannot be written.
void writeLanguageSetting(const std::string& settingsPath, const std::string& code);

// The language the interface starts in: the saved one when it names one, French otherwise.
Language startupLanguage(const std::string& settingsPath);

}  // namespace pixalune
