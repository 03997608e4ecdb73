#pragma once
// Where a terminal shows the display. Every display of the program (the terminal's screen writer,
// the scripted one of the tests) places it by this one rule:
//   - 24 rows: display rows 2 to 25 on the terminal's rows 1 to 24. Display row 1 carries only
//     the free-memory figure, and every window of the program lies below it.
//   - 25 rows: the display, no more.
//   - 26 rows or more: the display with the key line under it, one block of 26 rows, centred.
// A terminal wider than 80 columns shows the display centred across it (an odd column more on
// the right), the rest blank. One narrower than 80 columns or lower than 24 rows shows nothing of
// the display: the program asks for a larger one.

#include "platform/platform.h"

namespace talveron::platform {

// The fewest rows the display fits in: display row 1 left out.
inline constexpr int kFewestRows = kRows - 1;
// The key line, counted as the display's 26th row.
inline constexpr int kKeyLineRow = kRows + 1;

struct Placement {
  bool fits = true;      // at least 80 x 24
  int first_row = 1;     // the terminal shows display rows first_row to last_row,
  int last_row = kRows;  // kKeyLineRow: the key line too
  int row_offset = 0;    // display row r is the terminal's row r + row_offset,
  int col_offset = 0;    // display column c its column c + col_offset

  constexpr bool shows_key_line() const { return fits && last_row == kKeyLineRow; }
};

constexpr Placement placement_in(int rows, int cols) {
  Placement p;
  p.fits = rows >= kFewestRows && cols >= kCols;
  if (!p.fits) return p;
  p.col_offset = (cols - kCols) / 2;
  if (rows == kFewestRows) {
    p.first_row = 2;
    p.row_offset = -1;
  } else if (rows > kRows) {
    p.last_row = kKeyLineRow;
    p.row_offset = (rows - kKeyLineRow) / 2;
  }
  return p;
}

}  // namespace talveron::platform
