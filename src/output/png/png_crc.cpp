#include "output/png/png_crc.h"

#include <array>

namespace pixalune {

namespace {

// Table 0 is the classic byte-at-a-time table; tables 1 to 7 advance it by further
// zero bytes so that eight input bytes are folded in per step.
using CrcTable = std::array<std::array<std::uint32_t, 256>, 8>;

CrcTable buildTable()
{
    CrcTable table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[0][n] = c;
    }
    for (std::uint32_t n = 0; n < 256; ++n)
        for (int t = 1; t < 8; ++t) table[t][n] = table[0][table[t - 1][n] & 0xFF] ^ (table[t - 1][n] >> 8);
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
    const CrcTable& t = crcTable();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const std::uint32_t lo = crc ^ (data[i] | (data[i + 1] << 8) | (data[i + 2] << 16) | (static_cast<std::uint32_t>(data[i + 3]) << 24));
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][data[i + 4]] ^ t[2][data[i + 5]] ^ t[1][data[i + 6]] ^ t[0][data[i + 7]];
    }
    for (; i < size; ++i) crc = t[0][(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

std::uint32_t pngCrc(const std::uint8_t* data, std::size_t size)
{
    return updatePngCrc(0xFFFFFFFFu, data, size) ^ 0xFFFFFFFFu;
}

}  // namespace pixalune
