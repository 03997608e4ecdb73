#pragma once
// Screen definitions as constant data. Each procedure writes its screen as a constexpr table of
// ScreenItems in its own file, reading like the layout tables of its screen:
//
//   constexpr ScreenItem kFormItems[] = {
//       double_frame(1, 1, 8, 36),
//       display_field(3, 4, 30).named("message"),
//       marker(3, 34).named("top"),
//       entry_field(4, 13, text_picture(20), 0).left_justified().named("city"),
//   };
//   constexpr ScreenDef kForm = floating_window(8, 36, 0x0F, kFormItems).with_keys(kFormKeys);
//   static_assert(check(kForm));
//   constexpr ItemId kMessageLine = text_field(kForm, "message");  // see item_id.h
//   constexpr int kCityField = field_number(kForm, "city");
//
// Rows and columns count from 1 inside the window. Items refer to each other, and the program
// refers to them, by the names given with .named(), never by their place in the table, so an
// item can be inserted anywhere without shifting a reference: a repeat group's members name
// their group with .in(), a field names its explicit previous field with .back_to(), and the
// program looks up ItemIds and field numbers by name when it compiles. Only the items referred
// to need names; a name is unique in its table. The numbered fields (entry, menu, pause, point)
// are numbered 1, 2, 3 ... in table order.
//
// The table of what the screen's keys do (key_help.h) stands beside the screen's own and joins it
// with .with_keys(): the key line under the display and the help window F1 opens come from it.
//
// Constant tables cannot point at the program's variables, so entry and menu fields name a text
// binding slot and a repeat group names an index binding slot (.index()); open_screen() takes
// the actual variables for the slots (see screens.h).
//
// Colours: every item takes the colour already in its cells unless it is given own_colour().
// Texts with take-cell-colour keep the attribute of each cell they write; a field (or display
// field, or menu item) takes the attribute of the cell where it starts, and inside a repeat
// group every copy uses the colour of the cell where its first copy starts.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "screen/colour.h"
#include "screen/key_help.h"
#include "screen/picture.h"

namespace talveron::screen {

namespace detail {
// Reports a broken rule of a screen definition: a compile error when met during constant
// evaluation (the message shows in the error), std::invalid_argument at run time.
[[noreturn]] void definition_error(const char* message);
}  // namespace detail

// Character 0 inside a text is transparent: the cell keeps what is there.
inline constexpr std::uint8_t kTransparent = 0;

// A piece of a text: a literal, or one character repeated `count` times.
struct Piece {
  std::string_view literal{};
  std::uint8_t ch = 0;
  int count = 0;

  constexpr int length() const { return count > 0 ? count : static_cast<int>(literal.size()); }
  constexpr std::uint8_t at(int i) const {
    return count > 0 ? ch : static_cast<std::uint8_t>(literal[static_cast<std::size_t>(i)]);
  }
};

// `count` times the character `ch`: rep(78, 0xCD).
constexpr Piece rep(int count, int ch) {
  if (count < 0) detail::definition_error("rep: negative count");
  return Piece{{}, static_cast<std::uint8_t>(ch), count};
}

// The characters of a text, stored compactly as up to kMaxPieces pieces.
class Chars {
 public:
  static constexpr int kMaxPieces = 8;

  constexpr Chars() = default;
  constexpr Chars(std::string_view literal) { add(Piece{literal}); }          // NOLINT: implicit
  constexpr Chars(const char* literal) : Chars(std::string_view(literal)) {}  // NOLINT

  constexpr void add(Piece piece) {
    if (size_ == kMaxPieces) detail::definition_error("chars: too many pieces in one text");
    pieces_[size_++] = piece;
    length_ += piece.length();
  }

  // Number of expanded characters.
  constexpr int length() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }

  // Expanded character i (0-based, i < length()).
  constexpr std::uint8_t at(int i) const {
    for (int p = 0; p < size_; ++p) {
      if (i < pieces_[p].length()) return pieces_[p].at(i);
      i -= pieces_[p].length();
    }
    return kTransparent;
  }

  std::string expanded() const;

 private:
  Piece pieces_[kMaxPieces]{};
  int size_ = 0;
  int length_ = 0;
};

namespace detail {
constexpr Piece piece(int ch) { return Piece{{}, static_cast<std::uint8_t>(ch), 1}; }
constexpr Piece piece(Piece p) { return p; }
constexpr Piece piece(std::string_view literal) { return Piece{literal}; }
}  // namespace detail

// A text from characters (ints or chars), repeats (rep) and literals:
// chars(0xBA, rep(29, kTransparent), 0xC9, rep(20, 0xCD), 0xBB) or chars("City", rep(17, ' ')).
template <class... Args>
constexpr Chars chars(Args... args) {
  Chars c;
  (c.add(detail::piece(args)), ...);
  return c;
}

enum class ItemKind : std::uint8_t {
  kText,
  kFrame,  // a double-line box, drawn as its texts would be
  kColourArea,
  kRepeatGroup,
  kDisplayField,
  kEntryField,  // with a picture of kind none: a marker field
  kMenuField,
  kMenuItem,  // belongs to the menu field it follows
  kPauseField,
  kPointField,
};

inline constexpr int kNoSlot = -1;
inline constexpr int kNoGroup = -1;
inline constexpr int kDefaultHighlight = -1;

// One item of a screen. Build items with the functions below rather than by hand.
struct ScreenItem {
  ItemKind kind = ItemKind::kText;
  int row = 1;
  int col = 1;
  int rows = 0;                       // colour area, frame
  int cols = 0;                       // colour area, frame
  int width = 0;                      // display field, point bar (an entry field: its picture's)
  Picture picture{};                  // entry field; none makes it a marker
  Colour colour = kCellColour;        // a colour area: colour.attribute
  int highlight = kDefaultHighlight;  // own highlight attribute
  Chars text{};                       // text, pause prompt, menu item
  std::string_view name{};            // the item's name in its table (empty: none)
  std::string_view group{};           // the name of the repeat group this item belongs to
  int slot = kNoSlot;                 // entry/menu: text slot; repeat group: index slot
  int count = 1;                      // repeat group: number of copies
  int row_step = 0;                   // repeat group
  int col_step = 0;                   // repeat group
  bool left_justify = false;          // entry field
  std::string_view previous{};        // the name of the explicit previous field (empty: the rule)

  // The name the program and the other items of the table know this item by.
  constexpr ScreenItem named(std::string_view item_name) const {
    ScreenItem c = *this;
    c.name = item_name;
    return c;
  }
  // Member of the repeat group named `group_name`.
  constexpr ScreenItem in(std::string_view group_name) const {
    ScreenItem c = *this;
    c.group = group_name;
    return c;
  }
  constexpr ScreenItem with_highlight(std::uint8_t attribute) const {
    ScreenItem c = *this;
    c.highlight = attribute;
    return c;
  }
  // Entry field: leading blanks are removed from the edited text before it is stored.
  constexpr ScreenItem left_justified() const {
    ScreenItem c = *this;
    c.left_justify = true;
    return c;
  }
  // Moving back from this field goes straight to the field named `field_name`.
  constexpr ScreenItem back_to(std::string_view field_name) const {
    ScreenItem c = *this;
    c.previous = field_name;
    return c;
  }
  // Repeat group: the index variable is bound to index slot `index_slot`.
  constexpr ScreenItem index(int index_slot) const {
    ScreenItem c = *this;
    c.slot = index_slot;
    return c;
  }

  constexpr bool numbered() const {
    return kind == ItemKind::kEntryField || kind == ItemKind::kMenuField ||
           kind == ItemKind::kPauseField || kind == ItemKind::kPointField;
  }
  constexpr bool is_marker() const {
    return kind == ItemKind::kEntryField && picture.kind == PictureKind::kNone;
  }
  // Display fields and entry fields (not markers) hold a value the program writes and reads.
  constexpr bool holds_value() const {
    return kind == ItemKind::kDisplayField || (kind == ItemKind::kEntryField && !is_marker());
  }
};

namespace detail {
constexpr ScreenItem placed(ItemKind kind, int row, int col, Colour colour = kCellColour) {
  ScreenItem i;
  i.kind = kind;
  i.row = row;
  i.col = col;
  i.colour = colour;
  return i;
}
}  // namespace detail

constexpr ScreenItem text_run(int row, int col, Chars characters, Colour colour = kCellColour) {
  ScreenItem i = detail::placed(ItemKind::kText, row, col, colour);
  i.text = characters;
  return i;
}

// A double-line frame of rows x cols cells from (row, col): corners 0xC9 0xBB 0xC8 0xBC, 0xCD
// across and 0xBA down. It is drawn as the texts of its lines would be, in table order among the
// texts: the cells inside keep what is under them, and a text later in the table (a divider
// across it, a joint in its line) draws over it.
constexpr ScreenItem double_frame(int row, int col, int rows, int cols,
                                  Colour colour = kCellColour) {
  ScreenItem i = detail::placed(ItemKind::kFrame, row, col, colour);
  i.rows = rows;
  i.cols = cols;
  return i;
}

// Line `line` (0 to rows - 1) of a frame: its top, one of its sides, or its bottom.
constexpr Chars frame_line(const ScreenItem& frame, int line) {
  const int across = frame.cols - 2;
  if (line == 0) return chars(0xC9, rep(across, 0xCD), 0xBB);
  if (line == frame.rows - 1) return chars(0xC8, rep(across, 0xCD), 0xBC);
  return chars(0xBA, rep(across, kTransparent), 0xBA);
}

constexpr ScreenItem colour_area(int row, int col, int rows, int cols, std::uint8_t attribute) {
  ScreenItem i = detail::placed(ItemKind::kColourArea, row, col, own_colour(attribute));
  i.rows = rows;
  i.cols = cols;
  return i;
}

// `count` copies of its members, each row_step rows lower and col_step columns to the right.
constexpr ScreenItem repeat_group(int count, int row_step, int col_step = 0) {
  ScreenItem i = detail::placed(ItemKind::kRepeatGroup, 1, 1);
  i.count = count;
  i.row_step = row_step;
  i.col_step = col_step;
  return i;
}

constexpr ScreenItem display_field(int row, int col, int width, Colour colour = kCellColour) {
  ScreenItem i = detail::placed(ItemKind::kDisplayField, row, col, colour);
  i.width = width;
  return i;
}

constexpr ScreenItem entry_field(int row, int col, Picture picture, int slot,
                                 Colour colour = kCellColour) {
  ScreenItem i = detail::placed(ItemKind::kEntryField, row, col, colour);
  i.picture = picture;
  i.width = picture.kind == PictureKind::kNone ? 0 : picture.width;
  i.slot = slot;
  return i;
}

// An entry field without picture: completes at once without reading a key.
constexpr ScreenItem marker(int row, int col) { return entry_field(row, col, Picture{}, kNoSlot); }

// A menu; its items are the menu_item()s that follow it in the table. The bound text variable
// (slot, or kNoSlot) receives the chosen item's text.
constexpr ScreenItem menu_field(int row, int col, int slot, Colour colour = kCellColour) {
  ScreenItem i = detail::placed(ItemKind::kMenuField, row, col, colour);
  i.slot = slot;
  return i;
}

// An item of the menu field before it; drawn in the menu's colour (take-cell-colour: the colour
// of the cell where the item starts) and, highlighted, in its highlight colour.
constexpr ScreenItem menu_item(int row, int col, Chars characters) {
  ScreenItem i = detail::placed(ItemKind::kMenuItem, row, col);
  i.text = characters;
  i.width = characters.length();
  return i;
}

// Waits for one key; the prompt (possibly empty) is shown at row, col.
constexpr ScreenItem pause_field(int row, int col, Chars prompt = {}, Colour colour = kCellColour) {
  ScreenItem i = detail::placed(ItemKind::kPauseField, row, col, colour);
  i.text = prompt;
  i.width = prompt.length();
  return i;
}

// The highlight bar of a list; must be in a repeat group, whose index variable it follows.
constexpr ScreenItem point_field(int row, int col, int width, Colour colour = kCellColour) {
  ScreenItem i = detail::placed(ItemKind::kPointField, row, col, colour);
  i.width = width;
  return i;
}

// The constant description of one screen.
struct ScreenDef {
  int rows = 0;  // rows and cols both 0: a full screen of 25 x 80
  int cols = 0;
  int row = 0;  // a window's fixed top row and left column; both 0: floating
  int col = 0;
  std::uint8_t attribute = 0x07;
  std::uint8_t modifiers = 0;  // kBlink, kBright, kReverse
  std::span<const ScreenItem> items{};
  std::span<const KeyHelp> keys{};  // what its keys do (key_help.h); none: no key line, no help

  constexpr bool full() const { return rows == 0 && cols == 0; }
  constexpr bool floating() const { return !full() && row == 0 && col == 0; }
  constexpr int height() const { return full() ? 25 : rows; }
  constexpr int width() const { return full() ? 80 : cols; }
  constexpr ScreenDef with_modifiers(std::uint8_t screen_modifiers) const {
    ScreenDef d = *this;
    d.modifiers = screen_modifiers;
    return d;
  }
  // The table of what the screen's keys do, defined beside the screen's own.
  constexpr ScreenDef with_keys(std::span<const KeyHelp> key_table) const {
    ScreenDef d = *this;
    d.keys = key_table;
    return d;
  }
};

constexpr ScreenDef full_screen(std::uint8_t attribute, std::span<const ScreenItem> items) {
  return ScreenDef{0, 0, 0, 0, attribute, 0, items};
}

constexpr ScreenDef window(int rows, int cols, int row, int col, std::uint8_t attribute,
                           std::span<const ScreenItem> items) {
  return ScreenDef{rows, cols, row, col, attribute, 0, items};
}

// A window without position of its own, placed next to the last output area when it opens.
constexpr ScreenDef floating_window(int rows, int cols, std::uint8_t attribute,
                                    std::span<const ScreenItem> items) {
  return ScreenDef{rows, cols, 0, 0, attribute, 0, items};
}

constexpr int field_count(const ScreenDef& def) {
  int n = 0;
  for (const ScreenItem& item : def.items) n += item.numbered() ? 1 : 0;
  return n;
}

// The index of the item named `name`, -1 when none is (check() allows at most one).
constexpr int find_item(const ScreenDef& def, std::string_view name) {
  if (name.empty()) return -1;
  for (int i = 0; i < static_cast<int>(def.items.size()); ++i) {
    if (def.items[static_cast<std::size_t>(i)].name == name) return i;
  }
  return -1;
}

// The field number of the item at `index`; 0 when it is not a numbered field.
constexpr int field_number_at(const ScreenDef& def, int index) {
  if (index < 0 || index >= static_cast<int>(def.items.size())) return 0;
  if (!def.items[static_cast<std::size_t>(index)].numbered()) return 0;
  int n = 0;
  for (int i = 0; i <= index; ++i) n += def.items[static_cast<std::size_t>(i)].numbered();
  return n;
}

// The index of the repeat group the item at `index` belongs to; kNoGroup when it is in none.
constexpr int group_index(const ScreenDef& def, int index) {
  const ScreenItem& item = def.items[static_cast<std::size_t>(index)];
  return item.group.empty() ? kNoGroup : find_item(def, item.group);
}

// The number of the field that moving back from the item at `index` goes to straight; 0 when it
// names none and the general rule applies.
constexpr int back_field(const ScreenDef& def, int index) {
  const ScreenItem& item = def.items[static_cast<std::size_t>(index)];
  return item.previous.empty() ? 0 : field_number_at(def, find_item(def, item.previous));
}

// True when the definition keeps the rules below; otherwise a compile error in a constant
// expression (static_assert(check(kScreen))) naming the rule, std::invalid_argument at run time.
constexpr bool check(const ScreenDef& def) {
  using detail::definition_error;
  if (!def.full()) {
    if (def.rows < 1 || def.rows > 25 || def.cols < 1 || def.cols > 80) {
      definition_error("screen: a window needs 1 to 25 rows and 1 to 80 columns");
    }
    if (!def.floating() && (def.row < 1 || def.row > 25 || def.col < 1 || def.col > 80)) {
      definition_error("screen: a fixed window's position must lie on the display");
    }
  }
  for (int i = 0; i < static_cast<int>(def.items.size()); ++i) {
    const ScreenItem& item = def.items[static_cast<std::size_t>(i)];
    if (!item.name.empty() && find_item(def, item.name) != i) {
      definition_error("item: two items have the same name");
    }
    if (!item.group.empty()) {
      const int group = group_index(def, i);
      if (group < 0 || group >= i ||
          def.items[static_cast<std::size_t>(group)].kind != ItemKind::kRepeatGroup) {
        definition_error("item: .in() must name an earlier repeat group");
      }
    }
    switch (item.kind) {
      case ItemKind::kRepeatGroup:
        if (!item.group.empty()) definition_error("repeat group: groups do not nest");
        if (item.count < 1) definition_error("repeat group: count must be at least 1");
        break;
      case ItemKind::kPointField:
        if (item.group.empty()) definition_error("point field: must be in a repeat group");
        if (item.width < 1) definition_error("point field: bar width must be at least 1");
        break;
      case ItemKind::kEntryField:
        if (item.picture.kind == PictureKind::kNumeric) {
          definition_error("entry field: only text pictures can be edited");
        }
        if (item.picture.kind == PictureKind::kText && item.picture.width < 1) {
          definition_error("entry field: picture width must be at least 1");
        }
        [[fallthrough]];
      case ItemKind::kPauseField:
        if (!item.group.empty()) definition_error("field: only point fields repeat");
        break;
      case ItemKind::kMenuField:
        if (!item.group.empty()) definition_error("menu field: cannot repeat");
        if (i + 1 >= static_cast<int>(def.items.size()) ||
            def.items[static_cast<std::size_t>(i) + 1].kind != ItemKind::kMenuItem) {
          definition_error("menu field: must be followed by its menu items");
        }
        break;
      case ItemKind::kMenuItem: {
        const ItemKind before =
            i == 0 ? ItemKind::kText : def.items[static_cast<std::size_t>(i - 1)].kind;
        if (before != ItemKind::kMenuField && before != ItemKind::kMenuItem) {
          definition_error("menu item: must follow its menu field");
        }
        if (!item.group.empty()) definition_error("menu item: cannot repeat");
        break;
      }
      case ItemKind::kDisplayField:
        if (item.width < 0) definition_error("display field: negative width");
        break;
      case ItemKind::kFrame:
        if (item.rows < 2 || item.cols < 2) definition_error("frame: at least 2 x 2 cells");
        break;
      case ItemKind::kColourArea:
      case ItemKind::kText:
        break;
    }
    if (!item.previous.empty() && back_field(def, i) == 0) {
      definition_error("field: back_to() must name a field of the screen");
    }
    if (item.slot < kNoSlot) definition_error("item: negative binding slot");
  }
  return true;
}

}  // namespace talveron::screen
