#pragma once
// What the screen system keeps about one open screen. Internal to src/screen.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "screen/screen_def.h"

namespace talveron::screen::detail {

struct ScreenState {
  ScreenDef def;
  std::uint64_t serial = 0;

  // Where the screen lies on the display (a window reaching past the edge is cut there).
  int top = 1;
  int left = 1;
  int height = 25;
  int width = 80;

  // A window's saved area: the cells it covers, row by row, and the cursor before it opened.
  bool has_saved = false;
  std::vector<platform::Cell> saved;
  platform::Cursor cursor_before;

  std::uint8_t colour = 0x07;  // current colour, for show, blank and scroll
  int selected = 1;            // field the next input step enters
  int completed = 0;           // field the last input step completed
  bool walk = false;
  std::vector<bool> entered;  // by field number (index 0 unused)
  std::vector<int> fields;    // item index by field number (index 0 unused)

  // By item index.
  std::vector<std::uint8_t> normal;              // normal colour of fields and menu items
  std::vector<std::uint8_t> highlight;           // highlight colour
  std::vector<std::vector<std::string>> values;  // shown value of each copy of a field
  std::vector<int*> index;                       // repeat group: its index variable
  std::vector<int> own_index;                    // storage for groups without a binding
  std::vector<int> menu_pick;                    // menu field: highlighted entry, 0-based
  std::vector<int> rows_in_use;                  // point field: rows holding entries, or -1
  std::vector<int> group;                        // its repeat group's index, or kNoGroup

  std::vector<std::span<char>> texts;  // text binding slots

  // What its keys do, for the key line and the help window: its table's, or what the procedure
  // set while the screen is open; the note and the aside of the key line (key_help.h).
  std::span<const KeyHelp> keys;
  std::string key_note;
  std::string key_aside;

  int field_count() const { return static_cast<int>(fields.size()) - 1; }
  const ScreenItem& item(int i) const { return def.items[static_cast<std::size_t>(i)]; }
  int item_count() const { return static_cast<int>(def.items.size()); }
  // The number of copies of an item: its repeat group's count, or 1.
  int copies(int i) const {
    const int g = group[static_cast<std::size_t>(i)];
    return g == kNoGroup ? 1 : item(g).count;
  }
  // The bound variable of an entry or menu field, empty when it has none.
  std::span<char> variable(int i) const {
    const int slot = item(i).slot;
    return slot >= 0 && slot < static_cast<int>(texts.size())
               ? texts[static_cast<std::size_t>(slot)]
               : std::span<char>();
  }
};

}  // namespace talveron::screen::detail
