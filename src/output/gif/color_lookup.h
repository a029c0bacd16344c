// Mapping of a (red, green, blue) colour to an index of a fixed palette.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "image/bitmap.h"

namespace pixalune {

class TColorLookup {
public:
    explicit TColorLookup(const std::vector<Rgb>& palette) : palette_(palette) {}
    virtual ~TColorLookup() = default;
    TColorLookup(const TColorLookup&) = delete;
    TColorLookup& operator=(const TColorLookup&) = delete;

    // How many colours the lookup can return; 0 means it cannot map anything.
    virtual int Colors() const { return static_cast<int>(palette_.size()); }
    // The palette index for the colour, and in `chosen` the colour it stands for.
    virtual std::uint8_t Lookup(std::uint8_t red, std::uint8_t green, std::uint8_t blue, Rgb& chosen) const = 0;

protected:
    const std::vector<Rgb>& palette_;
};

// The 216-colour web palette: entry 36r + 6g + b holds (51r, 51g, 51b), red slowest.
std::vector<Rgb> WebPalette();

// Each channel is cut to level (v + 3) div 51: truncation with a bias of 3, so a
// channel of 30 gives level 0 although 51 is nearer. The levels are tabulated once
// per lookup so that a pixel costs three table reads.
class TNetscapeColorLookup final : public TColorLookup {
public:
    explicit TNetscapeColorLookup(const std::vector<Rgb>& palette);

    static constexpr int Level(int value) { return (value + 3) / 51; }

    int Colors() const override { return 216; }
    std::uint8_t Lookup(std::uint8_t red, std::uint8_t green, std::uint8_t blue, Rgb& chosen) const override
    {
        const std::uint8_t index = static_cast<std::uint8_t>(redPart_[red] + greenPart_[green] + level_[blue]);
        chosen = {levelValue_[red], levelValue_[green], levelValue_[blue]};
        return index;
    }
    // The same index without the chosen colour, for row loops.
    std::uint8_t Index(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const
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
