// Reading a typed field as a signed 32-bit integer, the way the settings
// fields are read: the whole text must be one number, nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pixalune {

// Accepted forms, after optional leading spaces:
//   - an optional sign and decimal digits whose value fits a signed 32-bit integer;
//   - "$", "x" or "0x" (either case) and one to eight hexadecimal digits, whose
//     32 bits are read as a signed integer ("$FFFFFFFF" is -1).
// A sign belongs to decimal numbers only: "-$10" is refused. A sign, a prefix or
// blanks with no digit after them are refused, and so is anything after the digits.
std::optional<std::int32_t> tryStrToInt(const std::string& text);

// As tryStrToInt; raises EConvertError ("'%s' n'est pas une valeur entière correcte").
std::int32_t StrToInt(const std::string& text);

}  // namespace pixalune
