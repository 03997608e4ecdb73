#include "platform/terminal/cursor_moves.h"

#include <array>
#include <charconv>
#include <cstdlib>

namespace talveron::terminal {
namespace {

constexpr int kMostLineFeeds = 4;

// The decimal digits of n.
std::size_t number_size(long long n) {
  if (n < 0) return 1 + number_size(-n);
  if (n < 10) return 1;
  if (n < 100) return 2;
  return 1 + number_size(n / 10);
}

// A cursor move's bytes, made in place and appended at once.
class Sequence {
 public:
  void add(char c) { bytes_[size_++] = c; }
  void add_number(int n) {
    if (n >= 0 && n < 100) {  // rows and columns, nearly always
      if (n >= 10) add(static_cast<char>('0' + n / 10));
      add(static_cast<char>('0' + n % 10));
      return;
    }
    size_ = static_cast<std::size_t>(
        std::to_chars(bytes_.data() + size_, bytes_.data() + bytes_.size(), n).ptr - bytes_.data());
  }
  void append_to(std::string& out) const { out.append(bytes_.data(), size_); }

 private:
  std::array<char, 40> bytes_;  // the longest: four line feeds and CSI with a number and final
  std::size_t size_ = 0;
};

// CSI, the parameter unless it is 1 (every move here takes 1 for a missing one), the final byte.
void add_move(Sequence& out, int parameter, char final) {
  out.add('\x1b');
  out.add('[');
  if (parameter != 1) out.add_number(parameter);
  out.add(final);
}

std::size_t move_size(int parameter) { return 3 + (parameter == 1 ? 0 : number_size(parameter)); }

void add_move_to(Sequence& out, int row, int col) {
  out.add('\x1b');
  out.add('[');
  out.add_number(row);
  if (col != 1) {  // the column defaults to 1
    out.add(';');
    out.add_number(col);
  }
  out.add('H');
}

std::size_t move_to_size(int row, int col) {
  return 3 + number_size(row) + (col == 1 ? 0 : 1 + number_size(col));
}

// The move along a row from one column to another: forward or back by a count, or to the
// column, whichever is shorter; none when the columns are the same.
struct AlongRow {
  char final = 0;  // 'C' forward, 'D' back, 'G' to the column; 0: no move
  int parameter = 1;

  std::size_t size() const { return final == 0 ? 0 : move_size(parameter); }
  void add_to(Sequence& out) const {
    if (final != 0) add_move(out, parameter, final);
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
  void add_to(Sequence& out) const {
    if (line_feeds < 0) {
      add_move_to(out, row, col);
      return;
    }
    for (int k = 0; k < line_feeds; ++k) out.add(kLineFeed);
    along.add_to(out);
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

void move_to(std::string& out, int row, int col) {
  Sequence move;
  add_move_to(move, row, col);
  move.append_to(out);
}

void move_cursor(std::string& out, const std::optional<Position>& at, int row, int col,
                 const platform::Placement& where) {
  Sequence move;
  plan(at, row, col, where).add_to(move);
  move.append_to(out);
}

std::size_t move_cursor_size(const std::optional<Position>& at, int row, int col,
                             const platform::Placement& where) {
  return plan(at, row, col, where).size();
}

}  // namespace talveron::terminal
