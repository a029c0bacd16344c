#include "output/png/png_crc.h"

#include <array>

namespace pixalune {

namespace {

using CrcTable = std::array<std::uint32_t, 256>;

CrcTable buildTable()
{
    CrcTable table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

// Built on first use.
const CrcTable& crcTable()
{
    static const CrcTable table = buildTable();
    return table;
}

}  // namespace

std::uint32_t updatePngCrc(std::uint32_t crc, const std::uint8_t* data, std::size_t size)
{
    const CrcTable& table = crcTable();
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

std::uint32_t pngCrc(const std::uint8_t* data, std::size_t size)
{
    return updatePngCrc(0xFFFFFFFFu, data, size) ^ 0xFFFFFFFFu;
}

}  // namespace pixalune
