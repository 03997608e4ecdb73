#pragma once
// CRC-32C (the Castagnoli polynomial, reflected, as in iSCSI and ext4) over the checked parts
// of the data and key files. On x86-64 processors with SSE 4.2 the processor's own instruction
// computes it; elsewhere a table does.

#include <cstdint>
#include <span>

namespace talveron::data {

std::uint32_t crc32c(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace talveron::data
