#pragma once
// CRC-32C (the Castagnoli polynomial, reflected, as in iSCSI and ext4) over the checked parts
// of the data and key files. On x86-64 processors with SSE 4.2 the processor's own instruction
// computes it, in three chains at once over a long buffer when the processor also multiplies
// without carries (PCLMULQDQ) to join them; elsewhere a table does.

#include <cstdint>
#include <span>

namespace talveron::data {

std::uint32_t crc32c(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

// The ways crc32c() may take, each giving the same values; it takes the fastest this processor
// has. For the tests that hold them to one another.
enum class CrcMethod {
  kTable,        // everywhere
  kInstruction,  // one chain of the CRC instruction (SSE 4.2)
  kThreeChains,  // three chains over a long buffer, joined by carry-less multiplication
};
bool crc_method_available(CrcMethod method);
// crc32c() by `method`, which must be available.
std::uint32_t crc32c_by(CrcMethod method, std::span<const std::uint8_t> bytes,
                        std::uint32_t crc = 0);

}  // namespace talveron::data
