#include "platform/terminal/line_moves.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/cursor_moves.h"

namespace talveron::terminal {
namespace {

constexpr std::string_view kReverseIndex = "\x1bM";  // at a region's top: lines down
constexpr std::string_view kWholeRegion = "\x1b[r";

}  // namespace

// A scroll region over the rows, then a line feed at its bottom row for each line up or a
// reverse index (ESC M) at its top row for each line down, then the region back to the whole
// terminal. The region holds whole rows of the terminal: in one wider than the display, the blank
// columns beside it move with them and stay blank. Setting the region and resetting it send the
// cursor home on many terminals. The line feed is one byte and the session turns off output
// processing, so it arrives as it is (a terminal in newline mode adding a carriage return would do
// no harm). The freed lines are erased in the colours last drawn with; in a terminal wider than the
// display the colours are reset first, so that beyond column 80 they are erased in the default
// colours as after a clear.
std::string line_move_bytes(const LineMove& move, bool wider_terminal, int row_offset) {
  const int top = move.top + row_offset;
  const int bottom = move.bottom + row_offset;
  std::string out = wider_terminal ? "\x1b[0m" : "";
  out += "\x1b[";
  out += std::to_string(top);
  out += ';';
  out += std::to_string(bottom);
  out += 'r';
  move_to(out, move.count > 0 ? bottom : top, 1);
  for (int k = std::abs(move.count); k > 0; --k) {
    if (move.count > 0) {
      out += kLineFeed;
    } else {
      out += kReverseIndex;
    }
  }
  out += kWholeRegion;
  return out;
}

// The freed rows hold blanks in colours the frame has no form for.
void move_rows(platform::Frame& shown, RowFlags& unknown, const LineMove& move) {
  const int by = std::abs(move.count);
  const int height = move.bottom - move.top + 1;
  for (int k = 0; k < height; ++k) {
    const int row = move.count > 0 ? move.top + k : move.bottom - k;
    const int from = move.count > 0 ? row + by : row - by;
    const bool kept = from >= move.top && from <= move.bottom;
    const std::size_t index = static_cast<std::size_t>(row - 1);
    unknown[index] = !kept || unknown[static_cast<std::size_t>(from - 1)];
    if (kept) std::copy_n(&shown.at(from, 1), platform::kCols, &shown.at(row, 1));
  }
}

// Rows above first_row are not on the terminal. Moving rows 1 to 25 up a line moves rows 2 to
// 25 up a line there too; moving them down frees row 2, whose new cells the terminal never had.
std::optional<LineMove> shown_part(LineMove move, int first_row) {
  move.top = std::max(move.top, first_row);
  if (move.bottom - move.top + 1 <= std::abs(move.count)) return std::nullopt;
  return move;
}

}  // namespace talveron::terminal
