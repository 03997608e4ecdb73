// The field editors of the input step: entry line, menu, pause and point bar. Each reads keys
// until its field completes (kComplete, with keycode the key that did it) or the step has to
// move back (kBack). An alerted key completes any field as Enter would; a key a field does not
// handle beeps and is ignored.

#include <algorithm>
#include <string>
#include <vector>

#include "screen/line_editor.h"
#include "screen/screen_state.h"
#include "screen/screens.h"
#include "screen/text.h"

namespace talveron::screen {

// Insert mode belongs to the keyboard, not to a field: Ins switches it for every entry field
// until it is pressed again. It starts off (overwrite).
Screens::Exit Screens::run_entry(State& s, int item) {
  const auto n = static_cast<std::size_t>(item);
  const int row = item_row(s, item, 0);
  const int col = item_col(s, item, 0);
  const std::string at_entry = s.values[n][0];
  LineEditor editor(at_entry);
  const auto leave_unchanged = [&] {
    edit_cursor_.reset();
    draw_field(s, item, false);
    return Exit::kBack;
  };
  for (;;) {
    put_clipped(s, row, col, editor.text(), s.highlight[n]);
    edit_cursor_ = platform::Cursor{true, std::clamp(row, 1, platform::kRows),
                                    std::clamp(col + editor.cursor(), 1, platform::kCols)};
    touch();
    const int key = read_key();
    if (alerted(key) || key == keys::kEnter || key == keys::kDown || key == keys::kCtrlEnter) {
      edit_cursor_.reset();
      store_entry(s, item, editor.text());
      return Exit::kComplete;
    }
    switch (key) {
      case keys::kEsc:
        if (editor.text() == at_entry) return leave_unchanged();
        editor.reset(at_entry);
        break;
      case keys::kUp:
      case keys::kCtrlQ:
      case keys::kCtrlEsc:
        return leave_unchanged();
      case keys::kIns:
        insert_mode_ = !insert_mode_;
        break;
      default:
        if (!editor.apply(key, insert_mode_)) beep();
        break;
    }
  }
}

// The menu highlights, on entry, the item whose text its variable holds, else the item it
// highlighted last (the first one at the start). The movement keys wrap round at the ends.
Screens::Exit Screens::run_menu(State& s, int item) {
  const auto n = static_cast<std::size_t>(item);
  const int size = menu_size(s, item);
  if (size == 0) return Exit::kComplete;
  int& pick = s.menu_pick[n];
  const std::span<char> variable = s.variable(item);
  const std::string wanted = text::clip(text::view(variable));
  for (int e = 0; e < size && !wanted.empty(); ++e) {
    if (text::equal(s.item(menu_entry_item(item, e)).text.expanded(), wanted)) pick = e;
  }
  for (;;) {
    draw_field(s, item, true);
    last_area_ = Area{field_row(ItemId{item}), field_col(ItemId{item}), field_width(ItemId{item})};
    const int key = read_key();
    if (alerted(key) || key == keys::kEnter) {
      choice_ = pick + 1;
      if (!variable.empty()) text::store(variable, s.item(menu_entry_item(item, pick)).text.expanded());
      draw_field(s, item, false);
      return Exit::kComplete;
    }
    switch (key) {
      case keys::kEsc:
        choice_ = 0;
        draw_field(s, item, false);
        return Exit::kBack;
      case keys::kUp:
      case keys::kLeft:
      case keys::kShiftTab:
        pick = (pick + size - 1) % size;
        break;
      case keys::kDown:
      case keys::kRight:
      case keys::kTab:
        pick = (pick + 1) % size;
        break;
      case keys::kHome:
        pick = 0;
        break;
      case keys::kEnd:
        pick = size - 1;
        break;
      default:
        beep();
        break;
    }
  }
}

Screens::Exit Screens::run_pause(State& s, int item) {
  draw_field(s, item, true);
  const int key = read_key();
  draw_field(s, item, false);
  if (!alerted(key) && (key == keys::kEsc || key == keys::kUp)) return Exit::kBack;
  return Exit::kComplete;
}

namespace {

// The keys that complete a point field with the bar's row as the choice.
bool completes_point(int key) {
  switch (key) {
    case keys::kEnter:
    case keys::kBackspace:
    case keys::kPgUp:
    case keys::kPgDn:
    case keys::kIns:
    case keys::kDel:
    case keys::kCtrlPgUp:
    case keys::kCtrlPgDn:
      return true;
    default:
      return keys::is_character(key);
  }
}

}  // namespace

// The bar stands on the row its group's index variable holds, passing over rows that are blank
// on the display. A move that finds no row that is not blank in its direction is a move past
// the first or last row: it completes the field with its key.
Screens::Exit Screens::run_point(State& s, int item) {
  const ScreenItem& it = s.item(item);
  const int rows = s.item(it.group).count;
  int* index = s.index[static_cast<std::size_t>(it.group)];
  const int width = it.width;
  const auto row_of = [&](int r) { return item_row(s, item, r - 1); };
  const auto col_of = [&](int r) { return item_col(s, item, r - 1); };
  const auto blank_row = [&](int r) {
    for (int c = col_of(r); c < col_of(r) + width; ++c) {
      if (row_of(r) < 1 || row_of(r) > platform::kRows || c < 1 || c > platform::kCols) continue;
      const std::uint8_t ch = frame_.at(row_of(r), c).ch;
      if (ch != ' ' && ch != 0) return false;
    }
    return true;
  };
  // The first row that is not blank from `from` on in direction `step`; 0 when there is none.
  const auto landing = [&](int from, int step) {
    for (int r = from; r >= 1 && r <= rows; r += step) {
      if (!blank_row(r)) return r;
    }
    return 0;
  };
  const auto complete = [&](int r) {
    choice_ = r;
    *index = r;
    return Exit::kComplete;
  };

  int bar = std::clamp(*index, 1, rows);
  if (blank_row(bar)) {
    const int first = landing(1, 1);
    if (first == 0) return complete(bar);  // every row blank: no key is read
    bar = first;
  }
  std::vector<std::uint8_t> under(static_cast<std::size_t>(width));
  for (;;) {
    const int r = row_of(bar);
    for (int k = 0; k < width; ++k) {
      const int c = col_of(bar) + k;
      if (r < 1 || r > platform::kRows || c < 1 || c > platform::kCols) continue;
      under[static_cast<std::size_t>(k)] = frame_.at(r, c).attr;
      put_attr(r, c, ink(s.highlight[static_cast<std::size_t>(item)]));
    }
    last_area_ = Area{r, col_of(bar), width};
    const int key = read_key();
    for (int k = 0; k < width; ++k) put_attr(r, col_of(bar) + k, under[static_cast<std::size_t>(k)]);

    if (alerted(key) || completes_point(key)) return complete(bar);
    switch (key) {
      case keys::kUp:
      case keys::kDown: {
        const int step = key == keys::kUp ? -1 : 1;
        const int next = landing(bar + step, step);
        if (next == 0) return complete(bar);
        bar = next;
        break;
      }
      case keys::kHome:
        bar = std::max(landing(1, 1), 1);
        break;
      case keys::kEnd:
        bar = std::max(landing(rows, -1), 1);
        break;
      case keys::kEsc:
        return Exit::kBack;
      default:
        beep();
        break;
    }
  }
}

}  // namespace talveron::screen
