// The CRC-32 of PNG chunks (ISO 3309 / ITU-T V.42: reflected polynomial 0xEDB88320).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixalune {

// Continues a running CRC register (start with 0xFFFFFFFF, invert at the end).
std::uint32_t updatePngCrc(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
// The CRC of one buffer, preset and final inversion included.
std::uint32_t pngCrc(const std::uint8_t* data, std::size_t size);

}  // namespace pixalune
