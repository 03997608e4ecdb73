// What the screen writer counts when it weighs a line move is what it would send: the size of a
// cursor move, worked out without making it, against the move's bytes.

#include "platform/terminal/cursor_moves.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/display_layout.h"

namespace talveron::terminal {
namespace {

// To every cell from nowhere and from places all over the display, where each terminal size puts
// it: numbers of one, two and three digits, moves by line feeds and along the row both ways.
TEST(CursorMoves, AMoveIsTheSizeItIsCounted) {
  const std::vector<std::optional<Position>> from = [] {
    std::vector<std::optional<Position>> all{std::nullopt};
    for (int row = 1; row <= 26; ++row)
      for (int col = 1; col <= 80; col += 9) all.push_back(Position{row, col});
    return all;
  }();
  for (const auto& [rows, cols] :
       std::vector<std::array<int, 2>>{{24, 80}, {25, 80}, {26, 80}, {40, 132}, {200, 300}}) {
    const platform::Placement where = platform::placement_in(rows, cols);
    for (const std::optional<Position>& at : from) {
      for (int row = where.first_row; row <= where.last_row; ++row) {
        for (int col = 1; col <= 80; ++col) {
          std::string out;
          move_cursor(out, at, row, col, where);
          ASSERT_EQ(move_cursor_size(at, row, col, where), out.size())
              << rows << "x" << cols << " from " << (at ? at->row : 0) << "," << (at ? at->col : 0)
              << " to " << row << "," << col;
        }
      }
    }
  }
}

}  // namespace
}  // namespace talveron::terminal
