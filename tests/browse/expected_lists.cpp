/*
 * Builds the screen a test expects for a list window from a ListView, without calling the list
 * code under test. The list kind selects a layout of texts, columns and widths; list_window then
 * lays down the frame and fixed texts, the list area's colours, the record rows, the bar and
 * finally the locate text. The order matters where areas overlap: broad colours go first and
 * narrower ones over them.
 */
#include "tests/browse/expected_lists.h"

namespace talveron::browse::testing {
namespace {

using screen_check::ExpectedScreen;
using screen_check::runs;

constexpr int kTop = 3;  // the window's display row and column
constexpr int kLeft = 25;
constexpr int kFirstListRow = kTop + 3;
constexpr std::uint8_t kFrame = 0x0E;
constexpr std::uint8_t kColumns = 0x0F;
constexpr std::uint8_t kLocate = 0x0A;
constexpr std::uint8_t kBar = 0x70;

// Cuts or blank-fills to exactly width characters, so cells after a short value are expected to be
// blank: "Gary" at width 20 gets 16 blanks.
std::string padded(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

struct Column {
  // Counted from 1 at the left border: column 3 is display column 25 + 3 - 1 = 27.
  int col;  // in the window
  int width;
  std::string ListRow::*field;
};

struct Layout {
  std::string heading;
  std::string hint;
  std::string label;
  int locate_col;
  int locate_width;
  // Starts just inside the border, so 31 cells reach display column 56 and 30 stop at 55.
  int bar_width;
  std::vector<Column> columns;
};

Layout layout_of(ListKind kind) {
  if (kind == ListKind::kCityName) {
    return {"City                 St  ZIP",
            "Type in part of city name and",
            "Locate:",
            11,
            20,
            31,
            {{3, 20, &ListRow::city}, {24, 2, &ListRow::state}, {27, 5, &ListRow::zip}}};
  }
  return {"ZIP   City                 St",
          "Type in part of ZIP code and",
          "Locate ZIP:",
          15,
          5,
          30,
          {{2, 5, &ListRow::zip}, {9, 20, &ListRow::city}, {30, 2, &ListRow::state}}};
}

}  // namespace

ExpectedScreen list_window(const ListView& view) {
  const Layout layout = layout_of(view.kind);
  const std::string side = runs({{"║", 1}, {" ", 31}, {"║", 1}});
  const std::string divider = runs({{"╠", 1}, {"═", 31}, {"╣", 1}});
  ExpectedScreen e;
  e.rows(kTop, kLeft, {runs({{"╔", 1}, {"═", 31}, {"╗", 1}}), side, divider});
  for (int r = 0; r < 12; ++r) e.text(kFirstListRow + r, kLeft, side);
  e.rows(kFirstListRow + 12, kLeft,
         {divider, side, side, side, runs({{"╚", 1}, {"═", 31}, {"╝", 1}})});
  e.text(kTop + 1, kLeft + 2, layout.heading);
  e.text(kTop + 16, kLeft + 2, layout.hint);
  e.text(kTop + 17, kLeft + 3, "use arrow keys to find city");
  e.text(kTop + 18, kLeft + 2, layout.label);
  e.attributes(kTop, kLeft, 3, 33, kFrame);
  e.attributes(kFirstListRow + 12, kLeft, 5, 33, kFrame);
  e.attributes(kFirstListRow, kLeft, 12, 1, kFrame)
      .attributes(kFirstListRow, kLeft + 32, 12, 1, kFrame);

  // The list: the first row's colour area, then each row's columns in white.
  if (view.gaps != ListView::Gaps::kUnchecked)
    e.attributes(kFirstListRow, kLeft + 1, 12, 31, kFrame);
  if (view.gaps == ListView::Gaps::kFirstRowWhite)
    e.attributes(kFirstListRow, kLeft + 1, 1, 31, kColumns);
  // Rows beyond the view's records keep the blanks drawn with the sides.
  for (std::size_t r = 0; r < view.rows.size(); ++r) {
    const int row = kFirstListRow + static_cast<int>(r);
    for (const Column& column : layout.columns) {
      e.text(row, kLeft + column.col - 1,
             padded(view.rows[r].*column.field, static_cast<std::size_t>(column.width)), kColumns);
    }
  }
  // The bar counts from 1, so bar 4 colours display row 6 + 4 - 1 = 9.
  if (view.bar) e.attributes(kFirstListRow + *view.bar - 1, kLeft + 1, 1, layout.bar_width, kBar);

  e.text(kTop + 18, kLeft + layout.locate_col - 1,
         padded(view.locate, static_cast<std::size_t>(layout.locate_width)), kLocate);
  return e;
}

}  // namespace talveron::browse::testing
