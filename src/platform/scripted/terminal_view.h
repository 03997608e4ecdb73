#pragma once
// What a terminal of a given size shows of the display: the frame and the key line where
// display_layout.h places them, every other cell blank (a terminal too small for the display
// shows nothing of it). The scripted platform's stand-in for a terminal, so that a headless test
// sees where the display and the key line lie as a test in a real terminal does.

#include <vector>

#include "platform/display_layout.h"
#include "platform/platform.h"

namespace talveron::scripted {

struct TerminalView {
  int rows = platform::kRows;
  int cols = platform::kCols;
  std::vector<platform::Cell> cells;  // row by row, rows x cols

  // Rows and columns count from 1.
  const platform::Cell& at(int row, int col) const {
    return cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(cols) +
                 static_cast<std::size_t>(col - 1)];
  }
};

TerminalView terminal_view(const platform::Frame& frame, const platform::KeyLine& key_line,
                           int rows, int cols);

}  // namespace talveron::scripted
