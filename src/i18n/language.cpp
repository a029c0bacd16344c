#include "i18n/language.h"

namespace pixalune {

std::optional<Language> languageOf(const std::string& code)
{
    if (code == "fr") return Language::French;
    if (code == "en") return Language::English;
    return std::nullopt;
}

}  // namespace pixalune
