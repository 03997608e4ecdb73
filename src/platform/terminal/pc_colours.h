#pragma once
// The 16 colours of the PC text display and how terminals name them. PC colour numbers are IRGB
// with blue as bit 0; the ANSI/SGR numbers are RGB-ordered with red as bit 0, so blue and red
// trade places. The RGB values are the CGA monitor's (brown is AA5500, not AAAA00).

#include <array>
#include <cstdint>
#include <optional>

namespace talveron::terminal {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr std::array<Rgb, 16> kCgaRgb = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// PC colour (0-15) to ANSI colour (0-15) and back: the same swap of bits 0 and 2 both ways.
constexpr int ansi_from_pc(int pc) {
  return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8);
}
constexpr int pc_from_ansi(int ansi) { return ansi_from_pc(ansi); }

// The PC colour with exactly this CGA value; none for any other value.
constexpr std::optional<int> pc_from_rgb(Rgb rgb) {
  for (int pc = 0; pc < 16; ++pc)
    if (kCgaRgb[static_cast<std::size_t>(pc)] == rgb) return pc;
  return std::nullopt;
}

// Attribute byte fields: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
constexpr int foreground(std::uint8_t attr) { return attr & 0x0F; }
constexpr int background(std::uint8_t attr) { return (attr >> 4) & 0x07; }
constexpr bool blinks(std::uint8_t attr) { return (attr & 0x80) != 0; }
constexpr std::uint8_t make_attr(int fg, int bg, bool blink) {
  return static_cast<std::uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4) | (blink ? 0x80 : 0));
}

}  // namespace talveron::terminal
