/*
 * Converts between the program's UTF-8 text and the UTF-16 that the wide Win32 calls take. Each
 * direction makes two calls: the first, given no buffer, returns the size needed, and the second
 * fills a string of exactly that size.
 */
#include "output/win32/wide_path.h"

#include <windows.h>

namespace pixalune {

std::optional<std::wstring> wideFromUtf8(const std::string& text)
{
    // An empty input gives an empty text rather than nothing, because a zero length would make the
    // sizing call fail.
    if (text.empty()) return std::wstring();
    if (text.find('\0') != std::string::npos) return std::nullopt;
    const int length = static_cast<int>(text.size());
    // With MB_ERR_INVALID_CHARS, a byte sequence that is not UTF-8 makes the sizing call return 0,
    // which becomes nothing.
    const int needed = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (needed <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), needed) != needed)
        return std::nullopt;
    return wide;
}

std::string utf8FromWide(const std::wstring& text)
{
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    std::string narrow(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), needed, nullptr, nullptr);
    return narrow;
}

}  // namespace pixalune
