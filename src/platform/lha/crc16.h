#pragma once

#include <cstddef>
#include <cstdint>

namespace costrel::lha {

// The archive's CRC-16 (polynomial 0x8005, bits reflected, start value 0), continued from crc.
std::uint16_t Crc16(const std::uint8_t* data, std::size_t size, std::uint16_t crc = 0);

} // namespace costrel::lha
