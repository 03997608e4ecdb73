// Opening and closing screens, and the operations on the fields of the current screen.

#include "screen/screens.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "screen/screen_state.h"
#include "screen/text.h"

namespace talveron::screen {

namespace detail {
// Throws the same exception type as an unbound slot in bind(), so one handler around open_screen()
// can catch both a bad table and a missing binding.
void definition_error(const char* message) { throw std::invalid_argument(message); }
}  // namespace detail

std::string Chars::expanded() const {
  std::string out;
  out.reserve(static_cast<std::size_t>(length_));
  for (int i = 0; i < length_; ++i) out += static_cast<char>(at(i));
  return out;
}

// A moved-from handle has a null screens_ and closes nothing. The screen is named by serial, not
// by pointer, because a full screen opened later may already have destroyed its state.
OpenScreen::~OpenScreen() {
  if (screens_ != nullptr) screens_->close(serial_);
}

Screens::Screens(platform::Platform& platform) : platform_(platform) {}

// Defaulted here and not in the header because screens.h only forward-declares ScreenState, and
// the unique_ptrs in stack_ need the complete type to delete it.
Screens::~Screens() = default;

namespace {

// A wrong item is a fault of the program, not of its user: a debug build stops at once, naming
// it; a release build lets the call do nothing, as it always has.
void report_wrong_item([[maybe_unused]] const char* operation,
                       [[maybe_unused]] const char* problem) {
#ifndef NDEBUG
  std::fprintf(stderr, "Screens::%s: %s\n", operation, problem);
  std::abort();
#endif
}

// Resolves the table's slot numbers to the caller's variables. The state keeps pointers and spans,
// not copies of the contents, so the bound variables must live as long as the screen is open.
void bind(detail::ScreenState& s, const Bindings& bindings) {
  s.texts.assign(bindings.texts.begin(), bindings.texts.end());
  // An initializer_list has no subscript, so the pointers are copied to a vector to be looked up
  // by slot number.
  const std::vector<int*> indexes(bindings.indexes.begin(), bindings.indexes.end());
  const int n = s.item_count();
  s.index.assign(static_cast<std::size_t>(n), nullptr);
  // Index variables are 1-based, so a group without a binding starts on its first copy. The
  // pointers taken into own_index below stay valid only while that vector is not resized.
  s.own_index.assign(static_cast<std::size_t>(n), 1);
  for (int i = 0; i < n; ++i) {
    const ScreenItem& item = s.item(i);
    if (item.slot == kNoSlot) {
      if (item.kind == ItemKind::kRepeatGroup)
        s.index[static_cast<std::size_t>(i)] = &s.own_index[static_cast<std::size_t>(i)];
      continue;
    }
    if (item.kind == ItemKind::kRepeatGroup) {
      // With two index variables the valid slots are 0 and 1, so slot 2 is refused. A null pointer
      // is refused too, since copy_of() dereferences the index without a test.
      if (item.slot >= static_cast<int>(indexes.size()) ||
          indexes[static_cast<std::size_t>(item.slot)] == nullptr) {
        throw std::invalid_argument("open_screen: index slot " + std::to_string(item.slot) +
                                    " is not bound");
      }
      s.index[static_cast<std::size_t>(i)] = indexes[static_cast<std::size_t>(item.slot)];
    } else if (item.slot >= static_cast<int>(s.texts.size())) {
      throw std::invalid_argument("open_screen: text slot " + std::to_string(item.slot) +
                                  " is not bound");
    }
  }
}

}  // namespace

// The new state is checked and bound before the stack or the frame is touched, so an exception
// from check() or bind() leaves the open screens as they were.
OpenScreen Screens::open_screen(const ScreenDef& def, Bindings bindings) {
  check(def);
  auto state = std::make_unique<State>();
  State& s = *state;
  s.def = def;
  // Serials only count up, so a handle to a discarded screen cannot match one opened later.
  s.serial = next_serial_++;
  bind(s, bindings);

  const int n = s.item_count();
  // The placeholder at index 0 makes field numbers start at 1, which is why field_count()
  // subtracts one. For the items text, entry, text, pause the vector becomes -1, 1, 3 and the
  // field count is 2.
  s.fields.push_back(-1);
  for (int i = 0; i < n; ++i) {
    if (s.item(i).numbered()) s.fields.push_back(i);
  }
  s.entered.assign(s.fields.size(), false);
  s.normal.assign(static_cast<std::size_t>(n), 0x07);
  s.highlight.assign(static_cast<std::size_t>(n), 0x70);
  s.menu_pick.assign(static_cast<std::size_t>(n), 0);
  s.rows_in_use.assign(static_cast<std::size_t>(n), kRowsByCells);
  s.group.resize(static_cast<std::size_t>(n));
  // The groups must be known before the values are sized below, because copies() looks up each
  // item's group.
  for (int i = 0; i < n; ++i) s.group[static_cast<std::size_t>(i)] = group_index(def, i);
  s.values.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const ScreenItem& item = s.item(i);
    if (!item.holds_value()) continue;
    // Each copy starts as blanks of the field's full width, so a field of width 5 in a group of 10
    // gets ten strings of five blanks. A bound variable fills only copy 0.
    s.values[static_cast<std::size_t>(i)].assign(
        static_cast<std::size_t>(s.copies(i)),
        std::string(static_cast<std::size_t>(item.width), ' '));
    const std::span<char> variable = s.variable(i);
    if (item.kind == ItemKind::kEntryField && !variable.empty()) {
      s.values[static_cast<std::size_t>(i)][0] =
          text::fit(text::view(variable), static_cast<std::size_t>(item.width));
    }
  }
  s.colour = apply_modifiers(def.attribute, def.modifiers);
  s.keys = def.keys;

  // The covered screens are dropped without putting their cells back. Their OpenScreen handles
  // later find no matching serial in close() and do nothing.
  if (def.full()) stack_.clear();  // their saved areas are discarded
  place(s);
  // A window saves its cells and the cursor before compose() draws over them, and after place(),
  // since the rectangle is read from the state. A window of 3 rows by 10 columns saves 30 cells,
  // and the one at r = 1, c = 4 gets index 14.
  if (!def.full()) {
    s.has_saved = true;
    s.cursor_before = cursor_;
    s.saved.reserve(static_cast<std::size_t>(s.height) * static_cast<std::size_t>(s.width));
    for (int r = 0; r < s.height; ++r) {
      for (int c = 0; c < s.width; ++c) s.saved.push_back(frame_.at(s.top + r, s.left + c));
    }
  }
  keycode_ = 0;
  keys_changed_ = true;
  // Only the unique_ptr moves, so the reference s stays valid. The state is on the stack before
  // compose() runs, so top() and current_colour() already answer for the new screen.
  stack_.push_back(std::move(state));
  compose(s);
  return OpenScreen(this, s.serial);
}

void Screens::close(std::uint64_t serial) {
  const auto it = std::find_if(stack_.begin(), stack_.end(),
                               [serial](const auto& s) { return s->serial == serial; });
  if (it == stack_.end()) return;  // discarded by a full screen opened later
  const auto keep = static_cast<std::size_t>(it - stack_.begin());
  // Screens close from the top down, because an upper window's saved cells can hold parts of the
  // window below it. Restoring the lower one first would let the upper one bring those parts back.
  while (stack_.size() > keep) {
    const State& s = *stack_.back();
    // A full screen saved nothing, so its picture stays in the frame until something else is
    // drawn.
    if (s.has_saved) {
      std::size_t k = 0;
      for (int r = 0; r < s.height; ++r) {
        for (int c = 0; c < s.width; ++c) frame_.at(s.top + r, s.left + c) = s.saved[k++];
      }
      cursor_ = s.cursor_before;
    }
    stack_.pop_back();
  }
  // cursor() prefers the edit cursor, so one left over from a closed entry field would hide the
  // cursor just restored.
  edit_cursor_.reset();
  keys_changed_ = true;
  touch();
}

// --- Helpers --------------------------------------------------------------------------------

std::uint8_t Screens::current_colour() const {
  const State* s = top();
  return ink(s != nullptr ? s->colour : 0x07);
}

// Positions outside the display are ignored, but the window's edges are not considered. The
// attribute is stored as given, so a caller that wants the forced colour passes it through ink()
// first.
void Screens::put(int row, int col, std::uint8_t ch, std::uint8_t attribute) {
  if (row < 1 || row > platform::kRows || col < 1 || col > platform::kCols) return;
  frame_.at(row, col) = platform::Cell{ch, attribute};
  touch();
}

void Screens::put_attr(int row, int col, std::uint8_t attribute) {
  if (row < 1 || row > platform::kRows || col < 1 || col > platform::kCols) return;
  frame_.at(row, col).attr = attribute;
  touch();
}

// The characters of value that fall inside the screen's window and the display, written at once.
void Screens::put_clipped(const State& s, int row, int col, std::string_view value,
                          std::uint8_t attribute) {
  if (row < s.top || row >= s.top + s.height || row < 1 || row > platform::kRows) return;
  // For a window on columns 10 to 29 and an 8-character value at column 6, first is 10 and last is
  // 13, so characters 4 to 7 of the value are written.
  const int first = std::max({col, s.left, 1});
  // The end is computed in long long so that a very long value cannot overflow int before it is
  // cut to the window.
  const long long value_end = static_cast<long long>(col) + static_cast<long long>(value.size());
  const int last = static_cast<int>(std::min<long long>(
      {value_end - 1, static_cast<long long>(s.left) + s.width - 1, platform::kCols}));
  // This also covers an empty value, whose last column lies before its first.
  if (first > last) return;
  const std::uint8_t attr = ink(attribute);
  // The pointer steps along the row, which relies on the frame keeping a row's cells next to each
  // other.
  platform::Cell* cells = &frame_.at(row, first);
  for (int c = first; c <= last; ++c) {
    *cells++ = {static_cast<std::uint8_t>(value[static_cast<std::size_t>(c - col)]), attr};
  }
  touch();
}

// Turns the group's 1-based index variable into a 0-based copy number, read afresh on each call.
// Out-of-range values are clamped: in a group of 10, 0 gives copy 0 and 14 gives copy 9. An item
// outside a group has only copy 0.
int Screens::copy_of(const State& s, int item) const {
  const int group = s.group[static_cast<std::size_t>(item)];
  if (group == kNoGroup) return 0;
  return std::clamp(*s.index[static_cast<std::size_t>(group)], 1, s.item(group).count) - 1;
}

// Both the screen's origin and the item's row are 1-based, hence the minus 1. With top 5, item row
// 3, a row step of 1 and copy 2 the result is 9.
int Screens::item_row(const State& s, int item, int copy) const {
  const int group = s.group[static_cast<std::size_t>(item)];
  const int step = group == kNoGroup ? 0 : s.item(group).row_step;
  return s.top + s.item(item).row - 1 + copy * step;
}

int Screens::item_col(const State& s, int item, int copy) const {
  const int group = s.group[static_cast<std::size_t>(item)];
  const int step = group == kNoGroup ? 0 : s.item(group).col_step;
  return s.left + s.item(item).col - 1 + copy * step;
}

// A menu's entries are the unbroken run of menu items right after it in the table, so entry e is
// item menu + 1 + e. Any other kind of item ends the menu.
int Screens::menu_size(const State& s, int menu) const {
  int n = 0;
  while (menu + 1 + n < s.item_count() && s.item(menu + 1 + n).kind == ItemKind::kMenuItem) ++n;
  return n;
}

// The key line goes to the display only when it changed, before the frame that goes with it.
void Screens::present() {
  if (keys_changed_) {
    keys_changed_ = false;
    const platform::KeyLine line = waiting_key_line();
    if (line != key_line_) {
      key_line_ = line;
      platform_.display.set_key_line(line);
      // A new key line forces a frame to go out even if no cell has changed.
      dirty_ = true;
    }
  }
  if (!dirty_) return;
  platform_.display.present(frame_, cursor());
  dirty_ = false;
}

platform::Cursor Screens::cursor() const { return edit_cursor_ ? *edit_cursor_ : cursor_; }

// --- Fields ---------------------------------------------------------------------------------

void Screens::display_fields() { display_fields(1, top() != nullptr ? top()->field_count() : 0); }

// The range is cut to the existing fields, so numbers beyond either end are harmless and first >
// last draws nothing. A value not yet copied out by update_fields() is replaced here by the text
// of its bound variable.
void Screens::display_fields(int first, int last) {
  State* s = top();
  if (s == nullptr) return;
  for (int n = std::max(first, 1); n <= std::min(last, s->field_count()); ++n) {
    const int i = s->fields[static_cast<std::size_t>(n)];
    const ScreenItem& item = s->item(i);
    const std::span<char> variable = s->variable(i);
    if (item.kind == ItemKind::kEntryField && !item.is_marker() && !variable.empty()) {
      s->values[static_cast<std::size_t>(i)][0] =
          text::fit(text::view(variable), static_cast<std::size_t>(item.width));
    }
    if (item.kind == ItemKind::kMenuField) pick_from_variable(*s, i);
    draw_field(*s, i, false);
  }
}

void Screens::update_fields() { update_fields(1, top() != nullptr ? top()->field_count() : 0); }

void Screens::update_fields(int first, int last) {
  State* s = top();
  if (s == nullptr) return;
  for (int n = std::max(first, 1); n <= std::min(last, s->field_count()); ++n) {
    const int i = s->fields[static_cast<std::size_t>(n)];
    const ScreenItem& item = s->item(i);
    const std::span<char> variable = s->variable(i);
    // Fields without a variable keep their value in the screen state only.
    if (variable.empty()) continue;
    if (item.kind == ItemKind::kEntryField && !item.is_marker()) {
      text::store(variable, s->values[static_cast<std::size_t>(i)][0]);
    } else if (item.kind == ItemKind::kMenuField) {
      store_menu_choice(*s, i);
    }
  }
}

// A menu highlights the item whose text its variable holds; with no such item it keeps the
// item it highlighted last.
void Screens::pick_from_variable(State& s, int menu) {
  const std::string wanted = text::clip(text::view(s.variable(menu)));
  if (wanted.empty()) return;
  for (int e = 0; e < menu_size(s, menu); ++e) {
    if (text::equal(s.item(menu_entry_item(menu, e)).text.expanded(), wanted)) {
      // The search does not stop at a match, so among entries with equal text the last one is
      // highlighted.
      s.menu_pick[static_cast<std::size_t>(menu)] = e;
    }
  }
}

// The highlighted item's text goes into the menu's variable.
void Screens::store_menu_choice(State& s, int menu) {
  const std::span<char> variable = s.variable(menu);
  // An empty menu has no entry to store, and the index computed below would name an item that is
  // not part of it.
  if (variable.empty() || menu_size(s, menu) == 0) return;
  const int entry = menu_entry_item(menu, s.menu_pick[static_cast<std::size_t>(menu)]);
  text::store(variable, s.item(entry).text.expanded());
}

void Screens::select_field(int field) {
  State* s = top();
  if (s == nullptr || s->field_count() == 0) return;
  const int n = std::clamp(field, 1, s->field_count());
  // Choosing the completed field again ends the walk, while choosing another field leaves the flag
  // as it is. The comparison uses the clamped number, so with 5 fields a request for 9 counts as
  // field 5.
  if (n == s->completed) s->walk = false;
  s->selected = n;
}

// Before any field has completed, completed is 0, and the clamp in select_field() turns offset 0
// into field 1.
void Screens::select_relative(int offset) {
  if (top() != nullptr) select_field(top()->completed + offset);
}

void Screens::select_all() {
  State* s = top();
  if (s == nullptr) return;
  s->walk = true;
  keycode_ = 0;
}

// The field just completed is selected before the walk starts, as selecting it ends a walk.
void Screens::walk_from_completed_field() {
  update_fields();
  select_relative(0);
  select_all();
}

int Screens::field() const { return top() != nullptr ? top()->completed : 0; }

int Screens::selected() const {
  const State* s = top();
  if (s == nullptr || s->field_count() == 0) return 0;
  return std::clamp(s->selected, 1, s->field_count());
}

bool Screens::walking() const { return top() != nullptr && top()->walk; }

// The index of `item` in the current screen; -1, after report_wrong_item(), when it is not an
// item the operation can take there.
int Screens::checked_index(ItemId item, ItemUse use, const char* operation) const {
  const State* s = top();
  const char* problem = s == nullptr ? "no screen is open" : item_problem(s->def, item, use);
  if (problem == nullptr) return item.index();
  report_wrong_item(operation, problem);
  return -1;
}

// Changes the shown value only; a bound variable gets it through update_fields().
void Screens::write(ItemId item, std::string_view value) {
  const int i = checked_index(item, ItemUse::kValue, "write");
  if (i < 0) return;
  State& s = *top();
  const int copy = copy_of(s, i);
  // The value fitted to the field's width in the string the field already has: a list's rows
  // are written with every page.
  std::string& shown = s.values[static_cast<std::size_t>(i)][static_cast<std::size_t>(copy)];
  const auto width = static_cast<std::size_t>(s.item(i).width);
  // For width 5, "abcdefg" becomes "abcde" and "ab" gets three blanks, which also wipe the rest of
  // a longer earlier value.
  shown.assign(value.substr(0, width));
  shown.resize(width, ' ');
  draw_display_copy(s, i, copy);
}

std::string Screens::value(ItemId item) const {
  const int i = checked_index(item, ItemUse::kValue, "value");
  if (i < 0) return {};
  const State& s = *top();
  // The copy is looked up again, so the answer follows the group's index variable and not the last
  // write().
  return s.values[static_cast<std::size_t>(i)][static_cast<std::size_t>(copy_of(s, i))];
}

// A menu field stands where its highlighted item is.
int Screens::placed_item(const State& s, int item) const {
  if (s.item(item).kind != ItemKind::kMenuField || menu_size(s, item) == 0) return item;
  return menu_entry_item(item, s.menu_pick[static_cast<std::size_t>(item)]);
}

int Screens::row_of(const State& s, int item) const {
  const int i = placed_item(s, item);
  return item_row(s, i, copy_of(s, i));
}

int Screens::col_of(const State& s, int item) const {
  const int i = placed_item(s, item);
  return item_col(s, i, copy_of(s, i));
}

int Screens::height_of(const State& s, int item) const {
  const ScreenItem& it = s.item(item);
  return it.kind == ItemKind::kColourArea || it.kind == ItemKind::kFrame ? it.rows : 1;
}

int Screens::width_of(const State& s, int item) const {
  const ScreenItem& it = s.item(placed_item(s, item));
  switch (it.kind) {
    case ItemKind::kColourArea:
    case ItemKind::kFrame:
      return it.cols;
    case ItemKind::kText:
      // Fixed text takes its width from its characters.
      return it.text.length();
    // Reached only for a menu without entries, since placed_item() replaces any other menu by its
    // highlighted entry.
    case ItemKind::kMenuField:
      return 0;
    default:
      return it.width;
  }
}

Screens::Area Screens::area_of(const State& s, int item) const {
  return Area{row_of(s, item), col_of(s, item), width_of(s, item)};
}

namespace {
// Answers -1 for a missing screen as well as for a bad number, so the field_ functions below need
// one test before they use top(). Unlike the ItemId versions, they do not report a wrong field,
// even in a debug build.
int item_of_field(const detail::ScreenState* s, int field) {
  if (s == nullptr || field < 1 || field > s->field_count()) return -1;
  return s->fields[static_cast<std::size_t>(field)];
}
}  // namespace

int Screens::field_row(int field) const {
  const int i = item_of_field(top(), field);
  return i < 0 ? 0 : row_of(*top(), i);
}

int Screens::field_col(int field) const {
  const int i = item_of_field(top(), field);
  return i < 0 ? 0 : col_of(*top(), i);
}

int Screens::field_height(int field) const {
  const int i = item_of_field(top(), field);
  return i < 0 ? 0 : height_of(*top(), i);
}

int Screens::field_width(int field) const {
  const int i = item_of_field(top(), field);
  return i < 0 ? 0 : width_of(*top(), i);
}

int Screens::field_row(ItemId item) const {
  const int i = checked_index(item, ItemUse::kPlace, "field_row");
  return i < 0 ? 0 : row_of(*top(), i);
}

int Screens::field_col(ItemId item) const {
  const int i = checked_index(item, ItemUse::kPlace, "field_col");
  return i < 0 ? 0 : col_of(*top(), i);
}

int Screens::field_height(ItemId item) const {
  const int i = checked_index(item, ItemUse::kPlace, "field_height");
  return i < 0 ? 0 : height_of(*top(), i);
}

int Screens::field_width(ItemId item) const {
  const int i = checked_index(item, ItemUse::kPlace, "field_width");
  return i < 0 ? 0 : width_of(*top(), i);
}

Screens::Rect Screens::screen_area() const {
  const State* s = top();
  if (s == nullptr) return Rect{1, 1, platform::kRows, platform::kCols};
  // The origin is where the screen was placed, but the size is the table's, not the height and
  // width kept in the state.
  return Rect{s->top, s->left, s->def.height(), s->def.width()};
}

}  // namespace talveron::screen
