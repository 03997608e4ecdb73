// The field editors of the input step: entry line, menu, pause and point bar. Each reads keys
// until its field completes (kComplete, with keycode the key that did it) or the step has to
// move back (kBack). An alerted key completes any field as Enter would; a key a field does not
// handle beeps and is ignored.

#include <algorithm>
#include <array>
#include <string>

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
// highlighted last (the first one at the start). The movement keys wrap round at the ends; the
// chosen item's text goes into the variable.
Screens::Exit Screens::run_menu(State& s, int item) {
  const auto n = static_cast<std::size_t>(item);
  const int size = menu_size(s, item);
  if (size == 0) return Exit::kComplete;
  int& pick = s.menu_pick[n];
  pick_from_variable(s, item);
  for (;;) {
    draw_field(s, item, true);
    last_area_ = area_of(s, item);
    const int key = read_key();
    if (alerted(key) || key == keys::kEnter) {
      choice_ = pick + 1;
      store_menu_choice(s, item);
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
    case keys::kCtrlHome:  // the first and last page too, where a terminal keeps Ctrl+PgUp
    case keys::kCtrlEnd:   // and Ctrl+PgDn for its tabs
      return true;
    default:
      return keys::is_character(key);
  }
}

// The cells one row of a point bar covers on the display.
struct BarCells {
  int row;
  int col;
  int width;

  template <class Fn>
  void each(Fn fn) const {
    for (int k = 0; k < width; ++k) {
      const int c = col + k;
      if (row >= 1 && row <= platform::kRows && c >= 1 && c <= platform::kCols) fn(k, c);
    }
  }
};

// Every cell of the row holds a blank.
bool is_blank(const platform::Frame& frame, const BarCells& bar) {
  bool blank = true;
  bar.each([&](int, int c) {
    const std::uint8_t ch = frame.at(bar.row, c).ch;
    blank = blank && (ch == ' ' || ch == 0);
  });
  return blank;
}

// The attributes a bar covers, by column.
using Covered = std::array<std::uint8_t, platform::kCols>;

// Paints the bar in its highlight colour; returns the attributes it covered.
Covered paint(platform::Frame& frame, const BarCells& bar, std::uint8_t attribute) {
  Covered under{};
  bar.each([&](int, int c) {
    under[static_cast<std::size_t>(c - 1)] = frame.at(bar.row, c).attr;
    frame.at(bar.row, c).attr = attribute;
  });
  return under;
}

void unpaint(platform::Frame& frame, const BarCells& bar, const Covered& under) {
  bar.each([&](int, int c) { frame.at(bar.row, c).attr = under[static_cast<std::size_t>(c - 1)]; });
}

}  // namespace

// The bar stands on the row its group's index variable holds, passing over empty rows. A move
// that finds no row that is not empty in its direction is a move past the first or last row: it
// completes the field with its key.
Screens::Exit Screens::run_point(State& s, int item) {
  const ScreenItem& it = s.item(item);
  const int group = s.group[static_cast<std::size_t>(item)];
  const int rows = s.item(group).count;
  int* index = s.index[static_cast<std::size_t>(group)];
  const auto cells = [&](int r) {
    return BarCells{item_row(s, item, r - 1), item_col(s, item, r - 1), it.width};
  };
  const auto empty = [&](int r) { return row_empty(s, item, r); };
  // The first row that is not empty from `from` on in direction `step`; 0 when there is none.
  const auto landing = [&](int from, int step) {
    for (int r = from; r >= 1 && r <= rows; r += step) {
      if (!empty(r)) return r;
    }
    return 0;
  };
  const auto complete = [&](int r) {
    choice_ = r;
    *index = r;
    return Exit::kComplete;
  };

  int bar = std::clamp(*index, 1, rows);
  if (empty(bar)) {
    const int first = landing(1, 1);
    if (first == 0) return complete(bar);  // every row empty: no key is read
    bar = first;
  }
  for (;;) {
    const Covered under =
        paint(frame_, cells(bar), ink(s.highlight[static_cast<std::size_t>(item)]));
    touch();
    last_area_ = Area{cells(bar).row, cells(bar).col, it.width};
    const int key = read_key();
    unpaint(frame_, cells(bar), under);
    touch();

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

// Without word from the program, a row is empty when the bar's cells on it show only blanks.
bool Screens::row_empty(const State& s, int item, int row) const {
  const int in_use = s.rows_in_use[static_cast<std::size_t>(item)];
  if (in_use != kRowsByCells) return row > in_use;
  return is_blank(
      frame_, BarCells{item_row(s, item, row - 1), item_col(s, item, row - 1), s.item(item).width});
}

void Screens::set_rows_in_use(int point_field, int rows) {
  State* s = top();
  if (s == nullptr || point_field < 1 || point_field > s->field_count()) return;
  const int item = s->fields[static_cast<std::size_t>(point_field)];
  if (s->item(item).kind != ItemKind::kPointField) return;
  s->rows_in_use[static_cast<std::size_t>(item)] = rows < 0 ? kRowsByCells : rows;
}

int Screens::pause_on_bar(int point_field, int hundredths) {
  State* s = top();
  if (s == nullptr || point_field < 1 || point_field > s->field_count() ||
      s->item(s->fields[static_cast<std::size_t>(point_field)]).kind != ItemKind::kPointField) {
    return wait_for_key(hundredths) ? platform_.keyboard.peek() : 0;
  }
  const int item = s->fields[static_cast<std::size_t>(point_field)];
  const int group = s->group[static_cast<std::size_t>(item)];
  const int row = std::clamp(*s->index[static_cast<std::size_t>(group)], 1, s->item(group).count);
  const BarCells bar{item_row(*s, item, row - 1), item_col(*s, item, row - 1), s->item(item).width};
  const Covered under = paint(frame_, bar, ink(s->highlight[static_cast<std::size_t>(item)]));
  touch();
  const int waiting = wait_for_key(hundredths) ? platform_.keyboard.peek() : 0;
  unpaint(frame_, bar, under);
  touch();
  return waiting;
}

}  // namespace talveron::screen
