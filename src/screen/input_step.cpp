// The input step: entering the selected field, handing the keys to its editor, moving back,
// the walk flag and the completion of a field.
//
// Highlighting belongs to the step: the field the step is in is drawn in its highlight colour
// and put back to its normal colour when the step leaves it, so between steps no field is
// highlighted and the program may draw, scroll and open windows freely.

#include <algorithm>

#include "screen/screen_state.h"
#include "screen/screens.h"
#include "screen/text.h"

namespace talveron::screen {

void Screens::accept() {
  State* s = top();
  if (s == nullptr) throw ScreenError(kNoOpenScreenCode, std::string(kNoOpenScreenText));
  const int count = s->field_count();
  if (count == 0) {
    s->completed = 0;
    return;
  }
  int n = std::clamp(s->selected, 1, count);
  enter_by_selection(*s, n);
  if (s->walk) {
    complete_walking(*s, s->fields[static_cast<std::size_t>(n)]);
    keycode_ = 0;
  } else {
    while (run_field(*s, n) == Exit::kBack) {
      n = back_target(*s, n);
      s->entered[static_cast<std::size_t>(n)] = true;
    }
  }
  finish(*s, n);
}

// A field entered by selection starts a new part of the pass: later fields entered before
// count as not entered, so moving back passes over the fields a selection skipped.
void Screens::enter_by_selection(State& s, int field) {
  for (int m = field + 1; m <= s.field_count(); ++m) s.entered[static_cast<std::size_t>(m)] = false;
  s.entered[static_cast<std::size_t>(field)] = true;
}

// The next field becomes the selected one; after the last field the selection stays there and
// the walk ends.
void Screens::finish(State& s, int field) {
  s.completed = field;
  if (field >= s.field_count()) {
    s.selected = s.field_count();
    s.walk = false;
  } else {
    s.selected = field + 1;
  }
}

// Where moving back from `field` goes: its explicit previous field, else the nearest earlier
// field entered in this pass, else field 1 (with a beep when the step is already there).
int Screens::back_target(State& s, int field) {
  const int named = back_field(s.def, s.fields[static_cast<std::size_t>(field)]);
  if (named > 0) return named;
  for (int m = field - 1; m >= 1; --m) {
    if (s.entered[static_cast<std::size_t>(m)]) return m;
  }
  if (field == 1) beep();
  return 1;
}

Screens::Exit Screens::run_field(State& s, int field) {
  const int i = s.fields[static_cast<std::size_t>(field)];
  const ScreenItem& item = s.item(i);
  last_area_ = Area{field_row(field), field_col(field), field_width(field)};
  switch (item.kind) {
    case ItemKind::kEntryField:
      return item.is_marker() ? Exit::kComplete : run_entry(s, i);
    case ItemKind::kMenuField:
      return run_menu(s, i);
    case ItemKind::kPauseField:
      return run_pause(s, i);
    case ItemKind::kPointField:
      return run_point(s, i);
    default:
      return Exit::kComplete;
  }
}

// The walk completes a field with the value it has, reading no key.
void Screens::complete_walking(State& s, int item) {
  const ScreenItem& it = s.item(item);
  const auto n = static_cast<std::size_t>(item);
  last_area_ = area_of(s, item);
  switch (it.kind) {
    case ItemKind::kEntryField:
      if (!it.is_marker()) store_entry(s, item, s.values[n][0]);
      break;
    case ItemKind::kMenuField:
      if (menu_size(s, item) > 0) {
        choice_ = s.menu_pick[n] + 1;
        store_menu_choice(s, item);
      }
      break;
    case ItemKind::kPointField: {
      const int group = s.group[n];
      int* index = s.index[static_cast<std::size_t>(group)];
      *index = std::clamp(*index, 1, s.item(group).count);
      choice_ = *index;
      break;
    }
    default:
      break;
  }
}

// Completing an entry field forward: the edited text, without its leading blanks when the
// field is left-justified, becomes the field's value and goes into its variable.
void Screens::store_entry(State& s, int item, std::string edited) {
  const ScreenItem& it = s.item(item);
  if (it.left_justify) {
    const std::size_t first = edited.find_first_not_of(' ');
    edited = text::fit(
        first == std::string::npos ? std::string_view() : std::string_view(edited).substr(first),
        static_cast<std::size_t>(it.width));
  }
  s.values[static_cast<std::size_t>(item)][0] = edited;
  const std::span<char> variable = s.variable(item);
  if (!variable.empty()) text::store(variable, edited);
  draw_field(s, item, false);
}

}  // namespace talveron::screen
