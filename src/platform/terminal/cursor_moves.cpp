#include "platform/terminal/cursor_moves.h"

#include <charconv>
#include <cstdlib>

namespace talveron::terminal {
namespace {

constexpr int kMostLineFeeds = 4;

std::size_t number_size(int n) {
  char digits[12];
  return static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
}

// CSI, the parameter unless it is 1 (every move here takes 1 for a missing one), the final byte.
void append_move(std::string& out, int parameter, char final) {
  out += "\x1b[";
  if (parameter != 1) append_number(out, parameter);
  out += final;
}

std::size_t move_size(int parameter) { return 3 + (parameter == 1 ? 0 : number_size(parameter)); }

std::size_t move_to_size(int row, int col) {
  return 3 + number_size(row) + (col == 1 ? 0 : 1 + number_size(col));
}

// The move along a row from one column to another: forward or back by a count, or to the
// column, whichever is shorter; none when the columns are the same.
struct AlongRow {
  char final = 0;  // 'C' forward, 'D' back, 'G' to the column; 0: no move
  int parameter = 1;

  std::size_t size() const { return final == 0 ? 0 : move_size(parameter); }
  void append(std::string& out) const {
    if (final != 0) append_move(out, parameter, final);
  }
};

AlongRow along_row(int from, int to) {
  if (from == to) return {};
  const AlongRow by{to > from ? 'C' : 'D', std::abs(to - from)};
  const AlongRow absolute{'G', to};
  return by.size() <= absolute.size() ? by : absolute;
}

// How the cursor goes to a display cell: line feeds and a move along the row when that is
// shorter than the position, else the position (line_feeds < 0).
struct CursorMove {
  int line_feeds = -1;
  AlongRow along;
  int row = 1;  // the terminal's row and column, for the move by position
  int col = 1;

  std::size_t size() const {
    return line_feeds < 0 ? move_to_size(row, col)
                          : static_cast<std::size_t>(line_feeds) + along.size();
  }
};

CursorMove plan(const std::optional<Position>& at, int row, int col,
                const platform::Placement& where) {
  CursorMove by_position;
  by_position.row = row + where.row_offset;
  by_position.col = col + where.col_offset;
  if (at && at->row <= row && row - at->row <= kMostLineFeeds) {
    CursorMove relative;
    relative.line_feeds = row - at->row;
    relative.along = along_row(at->col + where.col_offset, col + where.col_offset);
    if (relative.size() < by_position.size()) return relative;
  }
  return by_position;
}

}  // namespace

void append_number(std::string& out, int n) {
  char digits[12];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

void move_to(std::string& out, int row, int col) {
  out += "\x1b[";
  append_number(out, row);
  if (col != 1) {  // the column defaults to 1
    out += ';';
    append_number(out, col);
  }
  out += 'H';
}

void move_cursor(std::string& out, const std::optional<Position>& at, int row, int col,
                 const platform::Placement& where) {
  const CursorMove move = plan(at, row, col, where);
  if (move.line_feeds < 0) {
    move_to(out, move.row, move.col);
    return;
  }
  out.append(static_cast<std::size_t>(move.line_feeds), kLineFeed);
  move.along.append(out);
}

std::size_t move_cursor_size(const std::optional<Position>& at, int row, int col,
                             const platform::Placement& where) {
  return plan(at, row, col, where).size();
}

}  // namespace talveron::terminal
