#pragma once
// How one cell goes out to the terminal in its look: its attribute as an SGR sequence in the
// colour mode, its glyph in the character set.
//
// Each attribute change sends the whole state (CSI 0;5;94;41m), never SGR 1 for brightness;
// colours are the 16 SGR colours or the exact CGA values in 24-bit form. Without colour
// (NO_COLOR) the attribute only decides between plain, bold and reverse video, and nothing
// blinks. In ASCII only (a locale without UTF-8) each glyph goes out as its ASCII stand-in
// (cp437::to_ascii).
//
// The bytes of all 256 attributes and glyphs of a look are worked out once (CellCodes), so that
// drawing a cell appends bytes ready made, and what drawing some cells would send is a sum.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/terminal/terminal_look.h"

namespace talveron::terminal {

class CellCodes {
 public:
  CellCodes(ColourMode mode, Charset charset);

  // The SGR sequence that makes the terminal draw in `attr`, unless `drawn` says it already does.
  // `drawn` is the state the terminal draws with, when known: the attribute, or without colour
  // its look; it becomes that of attr.
  void append_attr(std::string& out, std::uint8_t attr, std::optional<std::uint8_t>& drawn) const {
    if (drawn == state_[attr]) return;
    drawn = state_[attr];
    out += sgr_[attr];
  }
  // How many bytes append_attr appends, with the same change of `drawn`.
  std::size_t attr_size(std::uint8_t attr, std::optional<std::uint8_t>& drawn) const {
    if (drawn == state_[attr]) return 0;
    drawn = state_[attr];
    return sgr_[attr].size();
  }

  // The glyph of a code page 437 byte: its UTF-8 (0x00 as a blank), or its ASCII stand-in. No
  // byte reaches the terminal as a control.
  void append_glyph(std::string& out, std::uint8_t ch) const {
    out.append(glyphs_[ch].bytes.data(), glyphs_[ch].size);
  }
  std::size_t glyph_size(std::uint8_t ch) const { return glyphs_[ch].size; }

 private:
  struct Glyph {
    std::array<char, 4> bytes;
    std::uint8_t size;
  };
  std::array<std::string, 256> sgr_;
  std::array<std::uint8_t, 256> state_;  // what `drawn` is after each attribute
  std::array<Glyph, 256> glyphs_;
};

}  // namespace talveron::terminal
