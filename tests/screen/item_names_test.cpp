// Items by name: lookups follow the item when others are inserted before it, broken names are
// refused, and an item of the wrong screen or kind is a fault of the program, not a silent
// no-op in a debug build.

#include <stdexcept>
#include <string>
#include <vector>

#include "test_screens.h"

namespace talveron::screen::testing {
namespace {

// No differences between two frames, cell by cell.
std::string frame_differences(const platform::Frame& expected, const platform::Frame& actual) {
  return screen_check::differences(ExpectedScreen::whole(expected), screen_check::shown(actual));
}

// The same list twice, the second with two items inserted in front of everything: every name
// still finds its item, the group its members and the bar its previous field.
constexpr ScreenItem kPlainItems[] = {
    marker(1, 1).named("gate"),
    repeat_group(3, 1).index(0).named("rows"),
    point_field(2, 2, 10).in("rows").back_to("gate").named("bar"),
    display_field(2, 2, 10).in("rows").named("column"),
};
constexpr ScreenItem kShiftedItems[] = {
    text_run(1, 1, ""),
    marker(1, 1),
    marker(1, 1).named("gate"),
    repeat_group(3, 1).index(0).named("rows"),
    point_field(2, 2, 10).in("rows").back_to("gate").named("bar"),
    display_field(2, 2, 10).in("rows").named("column"),
};
constexpr ScreenDef kPlain = window(5, 12, 2, 2, 0x07, kPlainItems);
constexpr ScreenDef kShifted = window(5, 12, 2, 2, 0x07, kShiftedItems);
static_assert(check(kPlain) && check(kShifted));
static_assert(item_id(kPlain, "column").index() == 3 && item_id(kShifted, "column").index() == 5);
static_assert(field_number(kPlain, "bar") == 2 && field_number(kShifted, "bar") == 3);
static_assert(back_field(kPlain, 2) == field_number(kPlain, "gate"));
static_assert(back_field(kShifted, 4) == field_number(kShifted, "gate"));
static_assert(group_index(kShifted, 5) == item_id(kShifted, "rows").index());

TEST_F(ScreenTest, AnInsertedItemMovesNoReference) {
  const auto draw = [&](const ScreenDef& def, ItemId column) {
    auto list = screens.open_screen(def, {.indexes = {&cur_row}});
    for (cur_row = 1; cur_row <= 3; ++cur_row) {
      screens.write(column, "ROW " + std::to_string(cur_row));
    }
    return screens.frame();
  };
  const platform::Frame plain = draw(kPlain, text_field(kPlain, "column"));
  const platform::Frame shifted = draw(kShifted, text_field(kShifted, "column"));
  EXPECT_EQ(screen_check::differences(ExpectedScreen().text(5, 3, "ROW 3     "),
                                      screen_check::shown(plain)),
            "");
  EXPECT_EQ(frame_differences(plain, shifted), "");
}

struct BrokenCase {
  std::string name;
  std::vector<ScreenItem> items;
  std::string error;
};

std::ostream& operator<<(std::ostream& os, const BrokenCase& c) { return os << c.name; }

class BrokenNamesTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenNamesTest, AreRefusedNamingTheRule) {
  const BrokenCase& c = GetParam();
  try {
    check(window(5, 20, 1, 1, 0x07, c.items));
    ADD_FAILURE() << "check() accepted the table";
  } catch (const std::invalid_argument& refused) {
    EXPECT_EQ(std::string(refused.what()), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, BrokenNamesTest,
    ::testing::Values(
        BrokenCase{"two_items_one_name",
                   {display_field(1, 1, 5).named("x"), display_field(2, 1, 5).named("x")},
                   "item: two items have the same name"},
        BrokenCase{"group_nobody_has",
                   {repeat_group(2, 1).named("rows"), text_run(1, 1, "a").in("row")},
                   "item: .in() must name an earlier repeat group"},
        BrokenCase{"group_that_is_no_repeat_group",
                   {text_run(1, 1, "a").named("rows"), text_run(2, 1, "b").in("rows")},
                   "item: .in() must name an earlier repeat group"},
        BrokenCase{"group_after_its_member",
                   {text_run(2, 1, "b").in("rows"), repeat_group(2, 1).named("rows")},
                   "item: .in() must name an earlier repeat group"},
        BrokenCase{"previous_field_nobody_has",
                   {marker(1, 1).named("gate"), pause_field(2, 1).back_to("gat")},
                   "field: back_to() must name a field of the screen"},
        BrokenCase{"previous_field_that_is_no_field",
                   {display_field(1, 1, 5).named("gate"), pause_field(2, 1).back_to("gate")},
                   "field: back_to() must name a field of the screen"}),
    [](const auto& param) { return param.param.name; });

// What item_problem() finds wrong, for every kind of wrong item; the screen system reports it.
TEST(ItemProblem, NamesWhatIsWrongWithTheItem) {
  struct Case {
    const char* name;
    ItemId id;
    ItemUse use;
    const char* problem;  // nullptr: the item may be used so
  };
  const Case cases[] = {
      {"display field", kFormMessage, ItemUse::kValue, nullptr},
      {"entry field", text_field(kForm, "city"), ItemUse::kValue, nullptr},
      {"placing a group", item_id(kForm, "sides"), ItemUse::kPlace, nullptr},
      {"value of a group", item_id(kForm, "sides"), ItemUse::kValue,
       "the item is not a display or entry field"},
      {"another screen's item", kListLocate, ItemUse::kPlace,
       "the item belongs to another screen than the current one"},
      {"no item", ItemId{}, ItemUse::kPlace, "the ItemId names no item"},
  };
  for (const Case& c : cases) EXPECT_STREQ(item_problem(kForm, c.id, c.use), c.problem) << c.name;
}

// The fault the check is for: a window's item used after the window has closed, when the
// screen below is current, and one used with no screen open.
TEST_F(ScreenTest, AnItemOfAClosedWindowIsAFault) {
  auto list = open_list();
  { auto form = open_form(); }
#ifdef NDEBUG
  const platform::Frame before = screens.frame();
  screens.write(kFormMessage, "LOST");  // a release build does nothing, as it always did
  EXPECT_EQ(frame_differences(before, screens.frame()), "");
  EXPECT_EQ(screens.value(kFormMessage), "");
  EXPECT_EQ(screens.field_row(kFormMessage), 0);
  EXPECT_EQ(screens.field_width(ItemId{}), 0);
#else
  EXPECT_DEATH(screens.write(kFormMessage, "LOST"),
               "Screens::write: the item belongs to another screen than the current one");
  EXPECT_DEATH((void)screens.field_row(ItemId{}), "Screens::field_row: the ItemId names no item");
#endif
}

TEST_F(ScreenTest, AnItemWithNoScreenOpenIsAFault) {
#ifdef NDEBUG
  screens.write(kFormMessage, "LOST");
  EXPECT_EQ(screens.value(kFormMessage), "");
  EXPECT_EQ(screens.field_col(kFormMessage), 0);
#else
  EXPECT_DEATH(screens.write(kFormMessage, "LOST"), "Screens::write: no screen is open");
#endif
}

}  // namespace
}  // namespace talveron::screen::testing
