// Conversions between the settings file's Windows-1252 bytes and the program's
// own UTF-8 strings.
#pragma once

#include <string>
#include <string_view>

namespace pixalune {

// Every byte has a meaning: the five bytes Windows-1252 leaves undefined
// become the control characters of the same value, as the system does.
std::string cp1252ToUtf8(std::string_view bytes);

// Characters outside Windows-1252, and malformed UTF-8, become '?'.
std::string utf8ToCp1252(std::string_view text);

// Case folding of one Windows-1252 byte to upper case (letters only).
unsigned char cp1252ToUpper(unsigned char byte);

// Equality ignoring letter case, on Windows-1252 bytes.
bool cp1252EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace pixalune
