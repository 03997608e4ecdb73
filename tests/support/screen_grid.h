#pragma once
// A terminal screen read back from tmux (capture-pane -p -e -N), cell by cell: each cell's glyph
// and its colours mapped back to the PC attribute byte (bits 0-3 foreground, 4-6 background,
// 7 blink), from either the 16-colour SGR forms or the exact 24-bit CGA values. Tests compare it
// with what they expect through expected_screen.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace talveron::e2e {

struct ScreenCell {
  std::string glyph = " ";   // one UTF-8 character
  std::uint8_t attr = 0x07;  // default colours read as light grey on black
  bool pc_colours = true;    // false when a colour has no PC form (bright background, other RGB)
  bool bold = false;         // the program asks for bold and reverse video only without colour
  bool reverse = false;
  bool coloured = false;  // a colour other than the terminal's default was set
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

class ScreenGrid {
 public:
  ScreenGrid(int rows = 0, int cols = 0);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // Rows and columns count from 1.
  const ScreenCell& at(int row, int col) const;
  ScreenCell& at(int row, int col);
  // The glyphs of a row joined (trailing blanks kept).
  std::string row_text(int row) const;
  // The first row and column where text starts, if any row contains it.
  std::optional<std::pair<int, int>> find(std::string_view text) const;
  bool contains(std::string_view text) const { return find(text).has_value(); }

  std::optional<platform::Cursor> cursor;  // set when the capture read the cursor too

 private:
  int rows_;
  int cols_;
  std::vector<ScreenCell> cells_;
};

// Builds the grid from capture-pane -p -e -N output: one running SGR state over the whole
// capture, each UTF-8 character one cell.
ScreenGrid parse_capture(std::string_view capture, int rows, int cols);

// UTF-8 text split into its characters.
std::vector<std::string> utf8_glyphs(std::string_view text);

}  // namespace talveron::e2e
