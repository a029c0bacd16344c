// Enumerations, limits and small helpers shared by the GIF image model and its writer.
#pragma once

#include <cstdint>

namespace pixalune {

// Numbered as the blocks report them: 0 none, 1 "87a", 2 "89a".
enum GifVersion : std::uint8_t { kGifVersionUnknown = 0, kGif87a = 1, kGif89a = 2 };

// Every size field of the format is an unsigned 16-bit number.
inline constexpr int kGifMaxDimension = 65535;

inline constexpr std::uint8_t kGifImageSeparator = 0x2C;
inline constexpr std::uint8_t kGifTrailerByte = 0x3B;
inline constexpr std::uint8_t kGifBlockTerminator = 0x00;

// The smallest b of at least 1 with 2^b >= count; 0 for no colours.
int bitsForColorCount(int count);

inline void putLE16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace pixalune
