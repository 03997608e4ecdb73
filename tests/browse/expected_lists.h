#pragma once
// The city-name and ZIP-code lists as they must look, written from their layouts: the window's
// frame and texts, the rows of the list, the bar and the locate line, glyph and attribute of
// every cell of the window. Shared by the headless tests and the tests in a real terminal.

#include <optional>
#include <string>
#include <vector>

#include "expected_screen.h"

namespace talveron::browse::testing {

// One list row as its record holds it.
struct ListRow {
  std::string city;
  std::string state;
  std::string zip;
};

enum class ListKind { kCityName, kZipCode };

struct ListView {
  ListKind kind;
  std::vector<ListRow> rows;  // the page, row 1 first (at most 12); the rest of the list blank
  std::optional<int> bar;     // the highlighted row, when the bar is shown
  std::string locate;         // the locate text
  // The colour of the list's cells outside the columns: the window's yellow, except on the
  // first row while the colour area painted there is untouched (white, as the columns); after
  // scrolls and blanks they depend on the way there, and a test of moves leaves them unchecked.
  enum class Gaps { kFirstRowWhite, kAllYellow, kUnchecked };
  Gaps gaps = Gaps::kFirstRowWhite;
};

// The whole window (display rows 3 to 22, columns 25 to 57), every cell.
screen_check::ExpectedScreen list_window(const ListView& view);

}  // namespace talveron::browse::testing
