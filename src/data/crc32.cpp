#include "data/crc32.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace talveron::data {

namespace {

constexpr std::uint32_t kPolynomial = 0x82F63B78u;  // Castagnoli, bit-reversed

// Eight tables, so that the loop below folds eight bytes per step ("slicing by 8").
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables make_tables() {
  CrcTables tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
    tables[0][i] = c;
  }
  for (std::uint32_t i = 0; i < 256; ++i) {
    for (int t = 1; t < 8; ++t) {
      std::uint32_t prev = tables[t - 1][i];
      tables[t][i] = tables[0][prev & 0xFF] ^ (prev >> 8);
    }
  }
  return tables;
}

constexpr CrcTables kTables = make_tables();

std::uint32_t crc_by_table(const std::uint8_t* p, std::size_t n, std::uint32_t c) {
  while (n >= 8) {
    std::uint32_t lo = c ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                            std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
    c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
        kTables[4][lo >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^
        kTables[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) c = kTables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return c;
}

#if defined(__x86_64__)

std::uint64_t load_u64(const std::uint8_t* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// One chain of the processor's CRC instruction: eight bytes a step, then the last four, two and
// one (the instruction takes them in the order of the bytes, as the table does).
__attribute__((target("sse4.2"))) std::uint32_t crc_by_instruction(const std::uint8_t* p,
                                                                   std::size_t n, std::uint32_t c) {
  std::uint64_t c64 = c;
  for (; n >= 8; p += 8, n -= 8) c64 = _mm_crc32_u64(c64, load_u64(p));
  c = static_cast<std::uint32_t>(c64);
  if (n & 4) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    c = _mm_crc32_u32(c, word);
    p += 4;
  }
  if (n & 2) {
    std::uint16_t word;
    std::memcpy(&word, p, 2);
    c = _mm_crc32_u16(c, word);
    p += 2;
  }
  if (n & 1) c = _mm_crc32_u8(c, *p);
  return c;
}

// Three chains at once. The instruction takes three cycles, but a new one can start every
// cycle: one chain leaves it idle two thirds of the time. So a long buffer is cut into parts
// A, B and C of L bytes each, B and C are folded from zero beside A, and, the CRC being linear,
//   CRC(A B C) = CRC(A) * x^(16 L) + CRC(B) * x^(8 L) + CRC(C)   (mod P).
// The carry-less product of a CRC value and x^(8 L - 33) mod P, taken through the CRC
// instruction as a 64-bit word (which multiplies it by x^32 and reduces it), is the value times
// x^(8 L): so each part's shift is one multiplication, of a constant from the table below.
constexpr std::size_t kMinPart = 32;    // below three times this, one chain is as fast
constexpr std::size_t kMaxPart = 1024;  // and longer buffers go three such parts at a time

// x^n times the polynomial v, mod P, in the bit-reversed form of CRC values (x^0 is the top bit).
constexpr std::uint32_t times_x_to_the(std::uint32_t v, std::size_t n) {
  for (; n > 0; --n) v = (v & 1) ? kPolynomial ^ (v >> 1) : v >> 1;
  return v;
}

// For a part of 8 k bytes: x^(64 k - 33) and x^(128 k - 33) mod P, the shifts of B and A.
struct PartShifts {
  std::uint32_t by_one_part = 0;
  std::uint32_t by_two_parts = 0;
};
using ShiftTable = std::array<PartShifts, kMaxPart / 8 + 1>;

constexpr ShiftTable make_shifts() {
  ShiftTable shifts{};
  shifts[1] = {times_x_to_the(0x80000000u, 64 - 33), times_x_to_the(0x80000000u, 128 - 33)};
  for (std::size_t k = 2; k < shifts.size(); ++k) {
    shifts[k] = {times_x_to_the(shifts[k - 1].by_one_part, 64),
                 times_x_to_the(shifts[k - 1].by_two_parts, 128)};
  }
  return shifts;
}

constexpr ShiftTable kShifts = make_shifts();

// crc * shift * x, the carry-less product as a word of 64 bits (the top one always clear).
__attribute__((target("pclmul"))) std::uint64_t times(std::uint32_t crc, std::uint32_t shift) {
  const __m128i product = _mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(crc)),
                                               _mm_cvtsi32_si128(static_cast<int>(shift)), 0);
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
}

__attribute__((target("sse4.2,pclmul"))) std::uint32_t crc_by_three_chains(const std::uint8_t* p,
                                                                           std::size_t n,
                                                                           std::uint32_t c) {
  while (n >= 3 * kMinPart) {
    // Three equal parts of whole words, of what is left when it is under three of the longest.
    const std::size_t part = std::min(kMaxPart, n / 24 * 8);
    std::uint64_t a = c, b = 0, rest = 0;
    for (std::size_t at = 0; at < part; at += 8) {
      a = _mm_crc32_u64(a, load_u64(p + at));
      b = _mm_crc32_u64(b, load_u64(p + part + at));
      rest = _mm_crc32_u64(rest, load_u64(p + 2 * part + at));
    }
    const PartShifts& shift = kShifts[part / 8];
    const std::uint64_t shifted = times(static_cast<std::uint32_t>(a), shift.by_two_parts) ^
                                  times(static_cast<std::uint32_t>(b), shift.by_one_part);
    c = static_cast<std::uint32_t>(_mm_crc32_u64(0, shifted) ^ rest);
    p += 3 * part;
    n -= 3 * part;
  }
  return crc_by_instruction(p, n, c);
}

#endif

// The fastest way this processor has, found once.
CrcMethod fastest_method() {
#if defined(__x86_64__)
  static const CrcMethod fastest =
      crc_method_available(CrcMethod::kThreeChains)   ? CrcMethod::kThreeChains
      : crc_method_available(CrcMethod::kInstruction) ? CrcMethod::kInstruction
                                                      : CrcMethod::kTable;
  return fastest;
#else
  return CrcMethod::kTable;
#endif
}

}  // namespace

bool crc_method_available(CrcMethod method) {
  switch (method) {
    case CrcMethod::kTable:
      return true;
#if defined(__x86_64__)
    case CrcMethod::kInstruction:
      return __builtin_cpu_supports("sse4.2");
    case CrcMethod::kThreeChains:
      return __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("pclmul");
#else
    case CrcMethod::kInstruction:
    case CrcMethod::kThreeChains:
      return false;
#endif
  }
  return false;
}

std::uint32_t crc32c_by(CrcMethod method, std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  const std::uint8_t* p = bytes.data();
  const std::size_t n = bytes.size();
  switch (method) {
#if defined(__x86_64__)
    case CrcMethod::kThreeChains:
      return ~crc_by_three_chains(p, n, ~crc);
    case CrcMethod::kInstruction:
      return ~crc_by_instruction(p, n, ~crc);
#else
    case CrcMethod::kThreeChains:
    case CrcMethod::kInstruction:
#endif
    case CrcMethod::kTable:
      break;
  }
  return ~crc_by_table(p, n, ~crc);
}

std::uint32_t crc32c(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  return crc32c_by(fastest_method(), bytes, crc);
}

}  // namespace talveron::data
