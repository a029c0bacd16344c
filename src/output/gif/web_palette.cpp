#include "output/gif/web_palette.h"

namespace pixalune {

std::vector<Rgb> webPalette()
{
    std::vector<Rgb> palette;
    palette.reserve(216);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back({static_cast<std::uint8_t>(51 * r), static_cast<std::uint8_t>(51 * g),
                                   static_cast<std::uint8_t>(51 * b)});
    return palette;
}

WebPaletteLookup::WebPaletteLookup()
{
    for (int v = 0; v < 256; ++v) {
        const int level = levelOf(v);
        redPart_[v] = static_cast<std::uint8_t>(36 * level);
        greenPart_[v] = static_cast<std::uint8_t>(6 * level);
        level_[v] = static_cast<std::uint8_t>(level);
        levelValue_[v] = static_cast<std::uint8_t>(51 * level);
    }
}

}  // namespace pixalune
