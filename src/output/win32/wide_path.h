// The program's UTF-8 paths at the Win32 file calls, which take UTF-16: the narrow
// ("A") calls and the C runtime read the ANSI code page, where a name with é is
// another name or none.
#pragma once

#include <optional>
#include <string>

namespace pixalune {

// The UTF-16 form of a UTF-8 text; nothing when the bytes are not UTF-8 or hold a
// NUL (no file has such a name).
std::optional<std::wstring> wideFromUtf8(const std::string& text);

// The UTF-8 form of a UTF-16 text; unpaired surrogates become U+FFFD.
std::string utf8FromWide(const std::wstring& text);

}  // namespace pixalune
