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
// drawing a cell copies bytes ready made, and what drawing some cells would send is a sum.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/platform.h"
#include "platform/terminal/terminal_look.h"

namespace talveron::terminal {

// The codes of one look: each attribute's SGR sequence and the state it leaves, each glyph's
// bytes.
class CellCodes {
 public:
  CellCodes(ColourMode mode, Charset charset);

  // The most bytes put_cell writes for a cell.
  static constexpr std::size_t kMostCellBytes = 64;

  // The SGR sequence that makes the terminal draw in the cell's attribute, unless `drawn` says it
  // already does, then the cell's glyph: its UTF-8 (0x00 as a blank), or its ASCII stand-in, so
  // that no byte reaches the terminal as a control. `drawn` is the state the terminal draws with,
  // when known: the attribute, or without colour its look; it becomes that of the cell. Writes at
  // `to`, where there is room for kMostCellBytes, and returns the end of what it wrote.
  char* put_cell(char* to, const platform::Cell& cell, std::optional<std::uint8_t>& drawn) const {
    if (drawn != state_[cell.attr]) {
      drawn = state_[cell.attr];
      const Code& sgr = sgr_[cell.attr];
      std::memcpy(to, sgr.bytes.data(), sgr.bytes.size());
      to += sgr.size;
    }
    const Glyph& glyph = glyphs_[cell.ch];
    std::memcpy(to, glyph.bytes.data(), glyph.bytes.size());
    return to + glyph.size;
  }
  // How many bytes put_cell writes, with the same change of `drawn`.
  std::size_t cell_size(const platform::Cell& cell, std::optional<std::uint8_t>& drawn) const {
    std::size_t size = glyphs_[cell.ch].size;
    if (drawn != state_[cell.attr]) {
      drawn = state_[cell.attr];
      size += sgr_[cell.attr].size;
    }
    return size;
  }

 private:
  template <std::size_t N>
  struct Bytes {
    std::array<char, N> bytes{};
    std::uint8_t size = 0;
  };
  using Glyph = Bytes<4>;  // UTF-8 takes at most four bytes
  using Code = Bytes<kMostCellBytes - 4>;
  std::array<Code, 256> sgr_;
  std::array<std::uint8_t, 256> state_;  // what `drawn` is after each attribute
  std::array<Glyph, 256> glyphs_;
};

}  // namespace talveron::terminal
