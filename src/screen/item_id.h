#pragma once
// The program's handle on one item of a screen table. The program never counts items: it looks
// an item up by the name the table gives it, when it compiles, from the constexpr table:
//
//   constexpr ItemId kMessage = text_field(kStopWindow, "message");
//   constexpr int kMenuField = field_number(kMenuScreen, "menu");
//
// A name the table does not have, a name two items share, or an item of the wrong kind for the
// lookup does not compile; the error names the rule. An ItemId remembers its table, so the
// screen system tells an item of another screen (a closed window's, say) from one of the screen
// that is current (see item_problem()). A table is known by its address: one shared through a
// header must be `inline constexpr`, or every file that includes it has a table of its own.

#include <string_view>

#include "screen/screen_def.h"

namespace talveron::screen {

class ItemId;
namespace detail {
constexpr ItemId item_at(const ScreenDef& def, int index);
}  // namespace detail

// One item of one screen table; the default ItemId names no item.
class ItemId {
 public:
  constexpr ItemId() = default;

  constexpr int index() const { return index_; }
  constexpr const ScreenItem* table() const { return table_; }
  friend constexpr bool operator==(ItemId, ItemId) = default;

 private:
  friend constexpr ItemId detail::item_at(const ScreenDef& def, int index);
  constexpr ItemId(const ScreenItem* table, int index) : table_(table), index_(index) {}

  const ScreenItem* table_ = nullptr;
  int index_ = -1;
};

namespace detail {
// The item at `index` of the table of `def`, for code that has found the index in that table.
constexpr ItemId item_at(const ScreenDef& def, int index) {
  return ItemId(def.items.data(), index);
}
}  // namespace detail

// The item named `name`.
consteval ItemId item_id(const ScreenDef& def, std::string_view name) {
  int found = -1;
  for (int i = 0; i < static_cast<int>(def.items.size()); ++i) {
    if (def.items[static_cast<std::size_t>(i)].name != name) continue;
    if (found >= 0) detail::definition_error("item_id: two items have that name");
    found = i;
  }
  if (found < 0) detail::definition_error("item_id: the screen has no item of that name");
  return detail::item_at(def, found);
}

// The display or entry field named `name`: an item that write() and value() take.
consteval ItemId text_field(const ScreenDef& def, std::string_view name) {
  const ItemId id = item_id(def, name);
  if (!def.items[static_cast<std::size_t>(id.index())].holds_value()) {
    detail::definition_error("text_field: the item is not a display or entry field");
  }
  return id;
}

// The number of the numbered field (entry, menu, pause, point) named `name`.
consteval int field_number(const ScreenDef& def, std::string_view name) {
  const int number = field_number_at(def, item_id(def, name).index());
  if (number == 0) detail::definition_error("field_number: the item is not a numbered field");
  return number;
}

// What an operation does with an item: place it (field_row and the rest take any item), or
// write and read its value (a display or entry field).
enum class ItemUse : std::uint8_t { kPlace, kValue };

// Why `id` cannot be used so on a screen of `def`; nullptr when it can.
constexpr const char* item_problem(const ScreenDef& def, ItemId id, ItemUse use) {
  if (id.table() == nullptr) return "the ItemId names no item";
  if (id.table() != def.items.data() || id.index() < 0 ||
      id.index() >= static_cast<int>(def.items.size())) {
    return "the item belongs to another screen than the current one";
  }
  if (use == ItemUse::kValue && !def.items[static_cast<std::size_t>(id.index())].holds_value()) {
    return "the item is not a display or entry field";
  }
  return nullptr;
}

}  // namespace talveron::screen
