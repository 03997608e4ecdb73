#pragma once
// The 16 PC colours as terminals name them, for the tests' own readers of terminal output. It is
// written out here, apart from the terminal backend's table, so that a fault there cannot cancel
// out in a test. ANSI colour numbers are RGB-ordered with red as bit 0, PC colours IRGB with blue
// as bit 0; the 24-bit values are the CGA monitor's (brown is AA5500).

#include <cstdint>
#include <optional>

namespace talveron::test_colours {

// kPcFromAnsi[ansi] is the PC colour of ANSI colour 0-15 (SGR 30-37, 90-97, 38;5;n).
inline constexpr int kPcFromAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// kCga[pc] is the 24-bit value 0xRRGGBB of PC colour 0-15.
inline constexpr std::uint32_t kCga[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The PC colour of exactly this CGA value; none for any other.
constexpr std::optional<int> pc_from_rgb(int r, int g, int b) {
  const std::uint32_t rgb = (static_cast<std::uint32_t>(r) << 16) |
                            (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
  for (int pc = 0; pc < 16; ++pc) {
    if (kCga[pc] == rgb) return pc;
  }
  return std::nullopt;
}

}  // namespace talveron::test_colours
