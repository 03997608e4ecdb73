// Placing a window and drawing a screen: base colour, colour areas, texts and frames, then
// fields, composed in the screen system's copy of the display before anything is shown.

#include <algorithm>

#include "screen/screen_state.h"
#include "screen/screens.h"

namespace talveron::screen {

// A fixed window opens at its position. A floating window goes against the last output area:
// below it when it fits down to row 25, else ending on the row above it, else centred; right of
// it when it fits to column 80, else ending at its column, else centred.
void Screens::place(State& s) const {
  const ScreenDef& def = s.def;
  if (def.full()) {
    s.top = 1;
    s.left = 1;
  } else if (!def.floating()) {
    s.top = def.row;
    s.left = def.col;
  } else {
    const Area& a = last_area_;
    if (a.row + def.rows <= platform::kRows) {
      s.top = a.row + 1;
    } else if (a.row - def.rows >= 1) {
      s.top = a.row - def.rows;
    } else {
      s.top = (platform::kRows - def.rows) / 2 + 1;
    }
    const int right = a.col + a.width;
    if (right + def.cols - 1 <= platform::kCols) {
      s.left = right;
    } else if (a.col - def.cols + 1 >= 1) {
      s.left = a.col - def.cols + 1;
    } else {
      s.left = (platform::kCols - def.cols) / 2 + 1;
    }
  }
  s.height = std::min(def.height(), platform::kRows - s.top + 1);
  s.width = std::min(def.width(), platform::kCols - s.left + 1);
}

namespace {

bool inside(const detail::ScreenState& s, int row, int col) {
  return row >= s.top && row < s.top + s.height && col >= s.left && col < s.left + s.width;
}

}  // namespace

void Screens::compose(State& s) {
  const std::uint8_t base = ink(apply_modifiers(s.def.attribute, s.def.modifiers));
  for (int r = s.top; r < s.top + s.height; ++r) {
    for (int c = s.left; c < s.left + s.width; ++c) put(r, c, ' ', base);
  }

  for (int i = 0; i < s.item_count(); ++i) {
    const ScreenItem& item = s.item(i);
    if (item.kind != ItemKind::kColourArea) continue;
    for (int k = 0; k < s.copies(i); ++k) {
      for (int r = item_row(s, i, k); r < item_row(s, i, k) + item.rows; ++r) {
        for (int c = item_col(s, i, k); c < item_col(s, i, k) + item.cols; ++c) {
          if (inside(s, r, c)) put_attr(r, c, ink(item.colour.attribute));
        }
      }
    }
  }

  // Field colours come from the cells as the colour areas left them; a menu item takes the
  // colour rule of its menu field, from the cell where the item starts.
  int menu = -1;
  for (int i = 0; i < s.item_count(); ++i) {
    const ScreenItem& item = s.item(i);
    if (item.kind == ItemKind::kMenuField) menu = i;
    if (!item.numbered() && item.kind != ItemKind::kDisplayField &&
        item.kind != ItemKind::kMenuItem) {
      continue;
    }
    const int r = item_row(s, i, 0);
    const int c = item_col(s, i, 0);
    const std::uint8_t cell = inside(s, r, c) ? frame_.at(r, c).attr : base;
    const Colour colour = item.kind == ItemKind::kMenuItem ? s.item(menu).colour : item.colour;
    const std::uint8_t normal = resolve(colour, cell);
    s.normal[static_cast<std::size_t>(i)] = normal;
    s.highlight[static_cast<std::size_t>(i)] =
        item.highlight >= 0 ? static_cast<std::uint8_t>(item.highlight) : default_highlight(normal);
  }

  const auto draw_text = [&](int row, int col, const Chars& text, Colour colour) {
    for (int n = 0; n < text.length(); ++n) {
      const std::uint8_t ch = text.at(n);
      if (ch == kTransparent || !inside(s, row, col + n)) continue;
      put(row, col + n, ch, ink(resolve(colour, frame_.at(row, col + n).attr)));
    }
  };
  for (int i = 0; i < s.item_count(); ++i) {
    const ScreenItem& item = s.item(i);
    for (int k = 0; k < s.copies(i); ++k) {
      const int r = item_row(s, i, k);
      const int c = item_col(s, i, k);
      if (item.kind == ItemKind::kText) {
        draw_text(r, c, item.text, item.colour);
      } else if (item.kind == ItemKind::kFrame) {
        for (int line = 0; line < item.rows; ++line) {
          draw_text(r + line, c, frame_line(item, line), item.colour);
        }
      }
    }
  }

  for (int i = 0; i < s.item_count(); ++i) {
    const ScreenItem& item = s.item(i);
    if (item.kind == ItemKind::kDisplayField) {
      for (int k = 0; k < s.copies(i); ++k) draw_display_copy(s, i, k);
    } else if (item.numbered()) {
      draw_field(s, i, false);
    }
  }
  touch();
}

void Screens::draw_display_copy(State& s, int item, int copy) {
  put_clipped(s, item_row(s, item, copy), item_col(s, item, copy),
              s.values[static_cast<std::size_t>(item)][static_cast<std::size_t>(copy)],
              s.normal[static_cast<std::size_t>(item)]);
}

void Screens::draw_menu_item(State& s, int menu, int entry, bool highlighted) {
  const int i = menu_entry_item(menu, entry);
  const auto n = static_cast<std::size_t>(i);
  put_clipped(s, item_row(s, i, 0), item_col(s, i, 0), s.item(i).text.expanded(),
              highlighted ? s.highlight[n] : s.normal[n]);
}

// Draws a field with its value, in its normal or highlight colour. A point field's bar is drawn
// by its editor, a marker shows nothing.
void Screens::draw_field(State& s, int item, bool highlighted) {
  const ScreenItem& it = s.item(item);
  const auto n = static_cast<std::size_t>(item);
  const std::uint8_t attribute = highlighted ? s.highlight[n] : s.normal[n];
  switch (it.kind) {
    case ItemKind::kEntryField:
      if (!it.is_marker()) {
        put_clipped(s, item_row(s, item, 0), item_col(s, item, 0), s.values[n][0], attribute);
      }
      break;
    case ItemKind::kMenuField:
      for (int e = 0; e < menu_size(s, item); ++e) {
        draw_menu_item(s, item, e, highlighted && e == s.menu_pick[n]);
      }
      break;
    case ItemKind::kPauseField:
      put_clipped(s, item_row(s, item, 0), item_col(s, item, 0), it.text.expanded(), attribute);
      break;
    default:
      break;
  }
}

}  // namespace talveron::screen
