#include "output/save_rules.h"

#include <array>

namespace pixalune {

std::string saveBaseName(const std::string& path, std::string_view separators)
{
    if (path.find_first_of(separators) == std::string::npos) return {};
    // The walk starts before the last character; a path whose only separator
    // is its last character walks off the start and keeps the whole text.
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(path.size()) - 2;
    while (i >= 0 && separators.find(path[static_cast<std::size_t>(i)]) == std::string_view::npos) --i;
    return path.substr(static_cast<std::size_t>(i + 1));
}

std::string filterExtension(int filterIndex)
{
    static const std::array<const char*, 5> extensions{".jpg", ".jpg", ".bmp", ".gif", ".png"};
    if (filterIndex < 1 || filterIndex > 5) return {};
    return extensions[static_cast<std::size_t>(filterIndex - 1)];
}

std::string withFilterExtension(const std::string& path, int filterIndex, std::string_view separators)
{
    if (saveBaseName(path, separators).find('.') != std::string::npos) return path;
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

namespace {

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes in the UTF-8 sequence that a lead byte starts; 0 for a byte no sequence starts with.
std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Where the character that ends at `end` starts. A byte that belongs to no
// complete sequence counts as a character of its own.
std::size_t previousCharacterStart(const std::string& text, std::size_t end)
{
    std::size_t start = end - 1;
    std::size_t continuations = 0;
    while (continuations < 3 && start > 0 && isContinuationByte(static_cast<unsigned char>(text[start]))) {
        --start;
        ++continuations;
    }
    if (continuations > 0 && sequenceLength(static_cast<unsigned char>(text[start])) == continuations + 1) return start;
    return end - 1;
}

}  // namespace

// Names are UTF-8: four characters may be more than four bytes.
std::string trimmedSaveName(const std::string& path)
{
    std::size_t end = path.size();
    for (int i = 0; i < 4 && end > 0; ++i) end = previousCharacterStart(path, end);
    return path.substr(0, end);
}

}  // namespace pixalune
