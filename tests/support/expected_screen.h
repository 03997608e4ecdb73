#pragma once
// The one way tests state what a screen must show, and the one report of where it does not.
//
// An ExpectedScreen names cells by row and column (from 1): the glyph of each (UTF-8, so that
// expected rows look like the layout pictures: "╔════"), its attribute byte, or both, and perhaps
// the cursor. Cells it does not name are not checked. Later statements about a cell replace
// earlier ones, so a whole screen reads as its rows of text followed by its colour rectangles
// painted in order.
//
// The actual side is a ShownScreen: a tmux capture as it is, or shown(frame, cursor) for what the
// scripted platform was given. differences() is empty when the screen shows
// everything expected; otherwise it names the first differing cells and prints their rows:
//
//   ExpectedScreen expected;
//   expected.text(13, 18, "'Cannot Open", 0x4F).attributes(10, 16, 7, 50, 0x4F);
//   EXPECT_EQ(differences(expected, shown(frame)), "");

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/scripted/terminal_view.h"
#include "screen_grid.h"

namespace talveron::screen_check {

// What a screen shows is a grid of cells (screen_grid.h), read from a tmux capture or adapted
// from what the scripted platform was given. A cell with colours that have no PC form, or bold,
// which no PC shows, fails every attribute check.
using ShownScreen = e2e::ScreenGrid;

// A scripted frame: each character as its code page 437 glyph (0x00 as U+0000, so that it is
// told from a blank), each attribute as it is.
ShownScreen shown(const platform::Frame& frame);
ShownScreen shown(const platform::Frame& frame, const platform::Cursor& cursor);
// What a terminal of the view's size shows of the scripted display (scripted/terminal_view.h).
ShownScreen shown(const scripted::TerminalView& view);

class ExpectedScreen {
 public:
  // The glyphs of a text from (row, col), any attribute; or each with this attribute.
  ExpectedScreen& text(int row, int col, std::string_view utf8);
  ExpectedScreen& text(int row, int col, std::string_view utf8, std::uint8_t attribute);
  // Consecutive rows of text from (row, col).
  ExpectedScreen& rows(int row, int col, const std::vector<std::string>& utf8_rows);
  // A rectangle of cells in one attribute, any glyph.
  ExpectedScreen& attributes(int row, int col, int rows, int cols, std::uint8_t attribute);
  // A rectangle of cells in any attribute, for cells whose colour depends on the way the screen
  // got there; the glyphs stated for them stay.
  ExpectedScreen& any_attributes(int row, int col, int rows, int cols);
  // The cursor: when hidden, where it is does not matter.
  ExpectedScreen& cursor(const platform::Cursor& cursor);

  // Every cell of the frame (or view), glyph and attribute, as shown() reads them.
  static ExpectedScreen whole(const platform::Frame& frame);
  static ExpectedScreen whole(const scripted::TerminalView& view);

  // The same screen as a terminal shows it that leaves out its first `rows` rows (80 x 24 shows
  // display rows 2 to 25): every cell and the cursor that many rows up, the cells above row 1
  // dropped, a cursor there hidden.
  ExpectedScreen shifted_up(int rows) const;
  // The same screen as a larger terminal shows it, the display centred: every cell and the
  // cursor `rows` rows down and `cols` columns right (display_layout.h says how far).
  ExpectedScreen moved(int rows, int cols) const;

 private:
  struct Cell {
    std::optional<std::string> glyph;
    std::optional<std::uint8_t> attr;
  };
  friend std::string differences(const ExpectedScreen& expected, const ShownScreen& actual,
                                 int max_reported);

  std::map<std::pair<int, int>, Cell> cells_;  // by (row, col), in reading order
  std::optional<platform::Cursor> cursor_;
};

// Empty when the actual screen shows everything expected; otherwise the first max_reported
// differing cells, the count of the rest, and the rows they are on.
std::string differences(const ExpectedScreen& expected, const ShownScreen& actual,
                        int max_reported = 8);

// A row written as runs: runs({{"║", 1}, {"═", 78}, {"║", 1}}).
std::string runs(std::initializer_list<std::pair<std::string_view, int>> parts);

}  // namespace talveron::screen_check
