/*
 * Builds a blank rows x cols grid, then copies the display's cells to where placement_in puts
 * them.
 */
#include "platform/scripted/terminal_view.h"

namespace talveron::scripted {

TerminalView terminal_view(const platform::Frame& frame, const platform::KeyLine& key_line,
                           int rows, int cols) {
  TerminalView view{rows, cols, {}};
  view.cells.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols),
                    platform::Cell{});
  const platform::Placement where = platform::placement_in(rows, cols);
  if (!where.fits) return view;
  for (int row = where.first_row; row <= where.last_row; ++row) {
    for (int col = 1; col <= platform::kCols; ++col) {
      // The key line is a separate array, so its row must be caught before frame.at.
      const platform::Cell& cell = row == platform::kKeyLineRow
                                       ? key_line[static_cast<std::size_t>(col - 1)]
                                       : frame.at(row, col);
      // With 100 columns and offsets of 2 rows and 10 columns, display cell (1, 1) lands at 2 *
      // 100 + 10 = 210.
      const std::size_t at =
          static_cast<std::size_t>(row + where.row_offset - 1) * static_cast<std::size_t>(cols) +
          static_cast<std::size_t>(col + where.col_offset - 1);
      view.cells[at] = cell;
    }
  }
  return view;
}

}  // namespace talveron::scripted
