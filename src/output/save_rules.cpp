#include "output/save_rules.h"

#include <array>

namespace pixalune {

std::string saveBaseName(const std::string& path, char separator)
{
    if (path.find(separator) == std::string::npos) return {};
    // The walk starts before the last character; a path whose only separator
    // is its last character walks off the start and keeps the whole text.
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(path.size()) - 2;
    while (i >= 0 && path[static_cast<std::size_t>(i)] != separator) --i;
    return path.substr(static_cast<std::size_t>(i + 1));
}

std::string filterExtension(int filterIndex)
{
    static const std::array<const char*, 5> extensions{".jpg", ".jpg", ".bmp", ".gif", ".png"};
    if (filterIndex < 1 || filterIndex > 5) return {};
    return extensions[static_cast<std::size_t>(filterIndex - 1)];
}

std::string withFilterExtension(const std::string& path, int filterIndex, char separator)
{
    if (saveBaseName(path, separator).find('.') != std::string::npos) return path;
    return path + filterExtension(filterIndex);
}

SaveFormat saveFormatFor(const std::string& path)
{
    if (path.size() < 3) return SaveFormat::None;
    const std::string ending = path.substr(path.size() - 3);
    if (ending == "bmp") return SaveFormat::Bmp;
    if (ending == "jpg") return SaveFormat::Jpeg;
    if (ending == "gif") return SaveFormat::Gif;
    if (ending == "png") return SaveFormat::Png;
    return SaveFormat::None;
}

int jpegQualityFor(int filterIndex) { return filterIndex == 2 ? 75 : 100; }

std::string trimmedSaveName(const std::string& path)
{
    return path.size() <= 4 ? std::string() : path.substr(0, path.size() - 4);
}

}  // namespace pixalune
