#pragma once
// Colour attributes of the PC text display (bits 0-3 foreground, bits 4-6 background, bit 7
// blink) and the colour modifiers a screen or an item carries. Modifiers apply in a fixed order:
// the base choice (an own attribute, or take-cell-colour: the attribute already in the cell),
// then blink (sets bit 7), then bright (sets bit 3), then reverse (swaps the foreground bits 0-2
// with the background bits 4-6, keeping bits 3 and 7).

#include <cstdint>

namespace talveron::screen {

enum Modifier : std::uint8_t {
  kTakeCellColour = 1,
  kBlink = 2,
  kBright = 4,
  kReverse = 8,
};

// The colour of an item: its own attribute, or take-cell-colour, plus modifiers.
struct Colour {
  std::uint8_t attribute = 0;
  std::uint8_t modifiers = kTakeCellColour;
};

// Take the colour already in the cell (the default of every item).
inline constexpr Colour kCellColour{0, kTakeCellColour};

constexpr Colour own_colour(std::uint8_t attribute, std::uint8_t modifiers = 0) {
  return Colour{attribute, static_cast<std::uint8_t>(modifiers & ~kTakeCellColour)};
}

constexpr Colour cell_colour(std::uint8_t modifiers = 0) {
  return Colour{0, static_cast<std::uint8_t>(modifiers | kTakeCellColour)};
}

constexpr std::uint8_t reversed(std::uint8_t a) {
  return static_cast<std::uint8_t>((a & 0x88) | ((a & 0x07) << 4) | ((a & 0x70) >> 4));
}

// Blink, bright and reverse, in that order, on a base attribute.
constexpr std::uint8_t apply_modifiers(std::uint8_t base, std::uint8_t modifiers) {
  std::uint8_t a = base;
  if (modifiers & kBlink) a = static_cast<std::uint8_t>(a | 0x80);
  if (modifiers & kBright) a = static_cast<std::uint8_t>(a | 0x08);
  if (modifiers & kReverse) a = reversed(a);
  return a;
}

// The attribute an item of this colour gets over a cell holding cell_attribute.
constexpr std::uint8_t resolve(Colour colour, std::uint8_t cell_attribute) {
  const bool take = (colour.modifiers & kTakeCellColour) != 0;
  return apply_modifiers(take ? cell_attribute : colour.attribute, colour.modifiers);
}

// A field's highlight unless it gives its own: its normal colour reversed, bright cleared.
constexpr std::uint8_t default_highlight(std::uint8_t normal) {
  return static_cast<std::uint8_t>(reversed(normal) & ~0x08);
}

// The forced colour of set_hue: foreground 0-31 (16-31 blink), background 0-7.
constexpr std::uint8_t hue_attribute(int foreground, int background) {
  return static_cast<std::uint8_t>((foreground & 0x0F) | ((foreground & 0x10) << 3) |
                                   ((background & 0x07) << 4));
}

}  // namespace talveron::screen
