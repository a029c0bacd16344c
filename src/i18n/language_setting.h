// The interface language kept in the settings file.
#pragma once

#include <string>

#include "i18n/language.h"

namespace pixalune {

// Whether there is a settings file: only a regular file is one. A folder or a pipe
// at its place is no file at all, and the program starts as on a first run.
bool settingsFileExists(const std::string& settingsPath);

// The saved code, or "xx" when the file, its section or its key is missing or unreadable.
std::string readLanguageSetting(const std::string& settingsPath);

// Raises EIniFileException when the file cannot be written.
void writeLanguageSetting(const std::string& settingsPath, const std::string& code);

// The language the interface starts in: the saved one when it names one, French otherwise.
Language startupLanguage(const std::string& settingsPath);

}  // namespace pixalune
