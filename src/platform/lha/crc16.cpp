/*
 * Computes the archive's CRC-16 from eight lookup tables built once at static initialisation. The
 * main loop folds in eight bytes per step, then any last bytes go through one at a time.
 */
#include "platform/lha/crc16.h"

#include <array>

namespace costrel::lha {

namespace {

// Eight tables, so that eight bytes are folded in per step.
using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

Tables makeTables()
{
    Tables t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
        t[0][i] = static_cast<std::uint16_t>(c);
    }
    for (unsigned i = 0; i < 256; ++i)
        for (int k = 1; k < 8; ++k)
            t[k][i] = static_cast<std::uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    return t;
}

const Tables tables = makeTables();

} // namespace

std::uint16_t Crc16(const std::uint8_t* data, std::size_t size, std::uint16_t crc)
{
    unsigned c = crc;
    while (size >= 8) {
        // The first two bytes meet the 16-bit CRC directly, so they are looked up together with it
        // in tables 7 and 6.
        c ^= data[0] | (data[1] << 8);
        c = tables[7][c & 0xFF] ^ tables[6][c >> 8] ^ tables[5][data[2]] ^ tables[4][data[3]] ^
            tables[3][data[4]] ^ tables[2][data[5]] ^ tables[1][data[6]] ^ tables[0][data[7]];
        data += 8;
        size -= 8;
    }
    // The last zero to seven bytes go through the single-byte table.
    while (size--)
        c = (c >> 8) ^ tables[0][(c ^ *data++) & 0xFF];
    return static_cast<std::uint16_t>(c);
}

} // namespace costrel::lha
