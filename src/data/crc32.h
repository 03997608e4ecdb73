#pragma once
// CRC-32 (the IEEE polynomial, reflected, as in zlib) over the checked parts of the data and
// key files.

#include <cstdint>
#include <span>

namespace talveron::data {

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace talveron::data
