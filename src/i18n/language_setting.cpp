#include "i18n/language_setting.h"

#include <filesystem>
#include <system_error>

#include "i18n/ini_file.h"
#include "output/utf8_path.h"

namespace pixalune {

namespace {

constexpr const char* kSettingsSection = "Paramétrage";
constexpr const char* kLanguageKey = "Langue";

}  // namespace

bool settingsFileExists(const std::string& settingsPath)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(pathFromUtf8(settingsPath), ec);
}

// Each operation uses its own profile object, released on every way out.
std::string readLanguageSetting(const std::string& settingsPath)
{
    return IniFile(settingsPath).ReadString(kSettingsSection, kLanguageKey, "xx");
}

void writeLanguageSetting(const std::string& settingsPath, const std::string& code)
{
    IniFile(settingsPath).WriteString(kSettingsSection, kLanguageKey, code);
}

Language startupLanguage(const std::string& settingsPath)
{
    if (!settingsFileExists(settingsPath)) return Language::French;
    return languageOf(readLanguageSetting(settingsPath)).value_or(Language::French);
}

}  // namespace pixalune
