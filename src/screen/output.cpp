// The output operations at absolute display positions: show, blank, scroll, the forced colour
// and the cursor. Rows are taken into 1..25 and columns into 1..80; rectangles are cut at the
// display edge.

#include <algorithm>
#include <string>

#include "screen/screen_state.h"
#include "screen/screens.h"

namespace talveron::screen {

void Screens::show(int row, int col, std::string_view value) {
  const int r = std::clamp(row, 1, platform::kRows);
  const int c = std::clamp(col, 1, platform::kCols);
  const std::uint8_t attribute = current_colour();
  for (std::size_t k = 0; k < value.size() && c + static_cast<int>(k) <= platform::kCols; ++k) {
    put(r, c + static_cast<int>(k), static_cast<std::uint8_t>(value[k]), attribute);
  }
  // The width is the value's full length even when the display edge cut it: five characters at
  // column 78 show three, but the area is 5 wide.
  last_area_ = Area{r, c, static_cast<int>(value.size())};
}

void Screens::show(int row, int col, std::int64_t value) { show(row, col, std::to_string(value)); }

void Screens::show(int row, int col, std::string_view value, Picture picture) {
  show(row, col, format(picture, value));
}

void Screens::show(int row, int col, std::int64_t value, Picture picture) {
  show(row, col, format(picture, value));
}

// Goes through show(), so this figure becomes the last output area too.
void Screens::show_free_memory() { show(kFreeMemoryRow, kFreeMemoryCol, free_memory(), kNumeric9); }

void Screens::blank() { blank(1, 1, platform::kRows, platform::kCols); }

void Screens::blank(int row, int col, int rows, int cols) {
  // Clamping moves the start but does not shorten the rectangle: 3 rows from row 0 blank rows 1 to
  // 3.
  const int r0 = std::clamp(row, 1, platform::kRows);
  const int c0 = std::clamp(col, 1, platform::kCols);
  const std::uint8_t attribute = current_colour();
  for (int r = r0; r < r0 + rows && r <= platform::kRows; ++r) {
    for (int c = c0; c < c0 + cols && c <= platform::kCols; ++c) put(r, c, ' ', attribute);
  }
}

void Screens::scroll(int row, int col, int rows, int cols, int count) {
  const int r0 = std::clamp(row, 1, platform::kRows);
  const int c0 = std::clamp(col, 1, platform::kCols);
  const int height = std::min(rows, platform::kRows - r0 + 1);
  const int width = std::min(cols, platform::kCols - c0 + 1);
  if (height < 1 || width < 1) return;
  // Zero and counts beyond 25 become one line in their direction, so 0 and 30 scroll up by 1 and
  // -30 down by 1.
  if (count == 0 || count > 25 || count < -25) count = count < 0 ? -1 : 1;
  // A count of 10 in 4 rows becomes 4; every source row then lies outside and the whole rectangle
  // is freed.
  const int by = std::min(count < 0 ? -count : count, height);
  const platform::Cell freed{' ', current_colour()};
  // Lines up: row r takes row r + by; down: row r takes row r - by, walking from the far end.
  for (int k = 0; k < height; ++k) {
    // The frame is moved in place, so each row must be read before it is overwritten: scrolling
    // rows 5 to 8 down by 1 fills 8 from 7 first and frees 5 last.
    const int r = count > 0 ? r0 + k : r0 + height - 1 - k;
    const int from = count > 0 ? r + by : r - by;
    const bool inside = count > 0 ? from < r0 + height : from >= r0;
    for (int c = c0; c < c0 + width; ++c) frame_.at(r, c) = inside ? frame_.at(from, c) : freed;
  }
  platform_.display.scrolled(r0, c0, height, width, count > 0 ? by : -by);
  touch();
}

void Screens::set_hue(Hue hue) { forced_ = hue_attribute(hue.foreground, hue.background); }

void Screens::clear_hue() { forced_.reset(); }

void Screens::set_cursor(int row, int col) {
  // Replaces the whole cursor, so it is visible again after hide_cursor().
  cursor_ = platform::Cursor{true, std::clamp(row, 1, platform::kRows),
                             std::clamp(col, 1, platform::kCols)};
  touch();
}

void Screens::hide_cursor() {
  cursor_.visible = false;
  touch();
}

void Screens::flush() { present(); }

}  // namespace talveron::screen
