// The two interface languages and how a language code selects one.
#pragma once

#include <optional>
#include <string>

namespace pixalune {

enum class Language { French, English };

// "fr" or "en", compared exactly; any other code selects no language.
std::optional<Language> languageOf(const std::string& code);

}  // namespace pixalune
