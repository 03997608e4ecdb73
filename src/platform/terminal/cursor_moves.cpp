#include "platform/terminal/cursor_moves.h"

#include <cstdlib>

namespace talveron::terminal {
namespace {

// The move along a row from column `from` to column `to`: forward or back by a count, or to the
// column.
std::string along_row(int from, int to) {
  if (from == to) return "";
  const int n = std::abs(to - from);
  std::string by = "\x1b[" + (n == 1 ? std::string() : std::to_string(n)) + (to > from ? 'C' : 'D');
  std::string absolute = "\x1b[" + (to == 1 ? std::string() : std::to_string(to)) + 'G';
  return by.size() <= absolute.size() ? by : absolute;
}

}  // namespace

void move_to(std::string& out, int row, int col) {
  out += "\x1b[";
  out += std::to_string(row);
  if (col != 1) {  // the column defaults to 1
    out += ';';
    out += std::to_string(col);
  }
  out += 'H';
}

void move_cursor(std::string& out, const std::optional<Position>& at, int row, int col,
                 const platform::Placement& where) {
  std::string by_position;
  move_to(by_position, row + where.row_offset, col + where.col_offset);
  constexpr int kMostLineFeeds = 4;
  if (at && at->row <= row && row - at->row <= kMostLineFeeds) {
    std::string relative(static_cast<std::size_t>(row - at->row), kLineFeed);
    relative += along_row(at->col + where.col_offset, col + where.col_offset);
    if (relative.size() < by_position.size()) {
      out += relative;
      return;
    }
  }
  out += by_position;
}

}  // namespace talveron::terminal
