#pragma once
// The window the city-name and ZIP-code lists share: 20 x 33 at display row 3, column 25,
// yellow on black, a double frame with a heading row, twelve list rows, two hint lines and the
// locate line. The lists differ only in the texts, the place and width of the locate field and
// the bar, and the columns of a row; each gives those as a ListWindowShape.
//
//   ╔═══════════════════════════════╗
//   ║ City                 St  ZIP  ║
//   ╠═══════════════════════════════╣
//   ║ .................... .. ..... ║   rows 4 to 15: the list
//   ╠═══════════════════════════════╣
//   ║ Type in part of city name and ║
//   ║  use arrow keys to find city  ║
//   ║ Locate: ....................  ║
//   ╚═══════════════════════════════╝

#include <array>
#include <string_view>

#include "browse/engine.h"
#include "browse/list_keys.h"
#include "screen/item_id.h"
#include "screen/screen_def.h"

namespace talveron::browse {

struct ListWindowShape {
  screen::Chars heading;       // row 2, column 3
  screen::Chars hint;          // row 17, column 3
  screen::Chars locate_label;  // row 19, column 3
  int locate_col;              // the locate field, row 19, and the cell painted light green
  int locate_width;
  int bar_width;                      // the point field, from column 2 of each list row
  std::array<ListColumn, 3> columns;  // column and width of the row's display fields
};

inline constexpr int kListWindowItems = 17;

constexpr std::array<screen::ScreenItem, kListWindowItems> list_window_items(
    const ListWindowShape& shape) {
  using namespace screen;
  const int gates_col = shape.locate_col + shape.locate_width;
  return {
      colour_area(4, 2, 1, 31, 0x0F),  // the first list row: its fields take white on black
      colour_area(19, shape.locate_col, 1, 1, 0x0A),  // the locate field: light green
      double_frame(1, 1, 20, 33),
      repeat_group(2, 13).named("dividers"),
      text_run(3, 1, chars(0xCC, rep(31, 0xCD), 0xB9)).in("dividers"),
      text_run(2, 3, shape.heading),
      text_run(17, 3, shape.hint),
      text_run(18, 4, "use arrow keys to find city"),
      text_run(19, 3, shape.locate_label),
      display_field(19, shape.locate_col, shape.locate_width).named("locate"),
      marker(19, gates_col).named("leave gate"),
      marker(19, gates_col).named("list gate"),
      repeat_group(12, 1).index(kListIndexSlot).named("rows"),
      point_field(4, 2, shape.bar_width).in("rows").back_to("list gate").named("list"),
      display_field(4, shape.columns[0].column, shape.columns[0].width)
          .in("rows")
          .named("column 1"),
      display_field(4, shape.columns[1].column, shape.columns[1].width)
          .in("rows")
          .named("column 2"),
      display_field(4, shape.columns[2].column, shape.columns[2].width)
          .in("rows")
          .named("column 3"),
  };
}

// What the keys of the two lists do; `locating` says what typing finds.
constexpr auto list_window_keys(std::string_view locating) {
  return list_keys(std::to_array<screen::KeyHelp>({
                       {"Ins", "Add", "Add a record"},
                       {"Enter", "Change", "Change the highlighted record (also Ctrl+S)"},
                       {"Del", "Delete", "Delete the highlighted record, after Enter"},
                       {"Esc", "Back", "Back to the menu"},
                       {"Ctrl+X", "Close", "Close the list at once (also Ctrl+Esc)"},
                   }),
                   locating);
}

constexpr screen::ScreenDef list_window(std::span<const screen::ScreenItem> items,
                                        std::span<const screen::KeyHelp> keys) {
  return screen::window(20, 33, 3, 25, 0x0E, items).with_keys(keys);
}

consteval std::array<screen::ItemId, 3> list_window_columns(const screen::ScreenDef& def) {
  return {screen::text_field(def, "column 1"), screen::text_field(def, "column 2"),
          screen::text_field(def, "column 3")};
}

}  // namespace talveron::browse
