// Mapping of a (red, green, blue) colour to an index of a fixed palette.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "image/bitmap.h"

namespace pixalune {

// The 216-colour web palette: entry 36r + 6g + b holds (51r, 51g, 51b), red slowest.
std::vector<Rgb> webPalette();

// Each channel is cut to level (v + 3) div 51: truncation with a bias of 3, so a
// channel of 30 gives level 0 although 51 is nearer. The levels are tabulated once
// per lookup so that a pixel costs three table reads.
class WebPaletteLookup {
public:
    WebPaletteLookup();

    static constexpr int levelOf(int value) { return (value + 3) / 51; }

    // How many colours the lookup can return.
    int colorCount() const { return 216; }
    // The palette index for the colour, and in `chosen` the colour it stands for.
    std::uint8_t lookup(std::uint8_t red, std::uint8_t green, std::uint8_t blue, Rgb& chosen) const
    {
        const std::uint8_t index = static_cast<std::uint8_t>(redPart_[red] + greenPart_[green] + level_[blue]);
        chosen = {levelValue_[red], levelValue_[green], levelValue_[blue]};
        return index;
    }
    // The same index without the chosen colour, for row loops.
    std::uint8_t index(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const
    {
        return static_cast<std::uint8_t>(redPart_[red] + greenPart_[green] + level_[blue]);
    }

private:
    std::array<std::uint8_t, 256> redPart_{};    // 36 * level
    std::array<std::uint8_t, 256> greenPart_{};  // 6 * level
    std::array<std::uint8_t, 256> level_{};
    std::array<std::uint8_t, 256> levelValue_{};  // 51 * level
};

}  // namespace pixalune
