// Paths are UTF-8 inside the program. std::filesystem reads a plain string in the
// system's narrow code page, which on Windows is not UTF-8: a name with é would
// not be found. A path made from UTF-8 code units is converted right everywhere.
#pragma once

#include <filesystem>
#include <string>

namespace pixalune {

inline std::filesystem::path pathFromUtf8(const std::string& path)
{
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

inline std::string utf8FromPath(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace pixalune
