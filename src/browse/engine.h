#pragma once
// The browse engine: one list over one keyed file, a page at a time, with a highlight bar, a
// "Locate:" line that repositions the list while the user types, and the update procedure for
// adds, changes and deletes. Every list of the program is this engine with a configuration
// (config.h) and a window; no list has engine code of its own.
//
// The window holds, besides its texts, the locate field (a display field locate_max wide) and
// these numbered fields: a marker, the leave gate; perhaps fields of the list's own (ListSteps);
// a marker, the list gate; and last the list's point field, in a repeat group of page_rows rows
// bound to index slot 0. The point field names the list gate as its previous field, so Esc on
// the list goes back to the list gate, which sends the input to the field before it: the leave
// gate, which closes the list, or the list's own field.

#include <array>
#include <cstddef>
#include <span>

#include "browse/config.h"
#include "screen/item_id.h"
#include "screen/screen_def.h"

namespace talveron::context {
struct ProgramContext;
}

namespace talveron::browse {

inline constexpr int kListIndexSlot = 0;  // the list rows' repeat group: cur_row

// A list's window and the items the engine drives, by their role.
struct ListWindow {
  const screen::ScreenDef* def;
  screen::ItemId locate;  // the locate field
  int leave_gate;         // field numbers
  int list_gate;
  int point;
  std::span<const screen::ItemId> columns;  // the display fields of a row, as config.columns
};

// The engine's view of a list's window whose items carry the usual names: "locate", "leave gate",
// "list gate" and "list" (the point field); columns are the row's display fields in the order
// of the configuration's columns.
consteval ListWindow window_roles(const screen::ScreenDef& def,
                                  std::span<const screen::ItemId> columns) {
  return ListWindow{
      .def = &def,
      .locate = screen::text_field(def, "locate"),
      .leave_gate = screen::field_number(def, "leave gate"),
      .list_gate = screen::field_number(def, "list gate"),
      .point = screen::field_number(def, "list"),
      .columns = columns,
  };
}

// Whether the window's columns stand where the configuration says, as wide as it says, the
// locate field is locate_max wide and the leave gate comes before the list gate.
constexpr bool window_fits(const ListConfig& config, const ListWindow& window) {
  if (window.columns.size() != config.columns.size()) return false;
  const auto item = [&](screen::ItemId id) {
    return window.def->items[static_cast<std::size_t>(id.index())];
  };
  for (std::size_t i = 0; i < config.columns.size(); ++i) {
    const screen::ScreenItem column = item(window.columns[i]);
    if (column.col != config.columns[i].column || column.width != config.columns[i].width)
      return false;
  }
  return item(window.locate).width == config.locate_max && window.leave_gate < window.list_gate &&
         window.list_gate < window.point;
}

// Runs the list until the user leaves it. ACTION on entry: 4 asks for a record to be picked
// (lookup), from the record the file is on, or else the first at or after the record buffer's
// key value; then Enter picks the highlighted record into the buffer and sets ACTION to 0.
// Otherwise the list starts at its first page; ACTION is as on entry when it returns.
void browse(context::ProgramContext& ctx, const ListConfig& config, const ListWindow& window);

}  // namespace talveron::browse
