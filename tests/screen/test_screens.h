#pragma once
// Screens for the screen model's tests, written as the procedures write theirs, and a fixture
// that runs them on the scripted platform.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "expected_screen.h"
#include "platform/key_codes.h"
#include "platform/scripted/frame_text.h"
#include "platform/scripted/scripted_platform.h"
#include "screen/screens.h"
#include "screen/text.h"

namespace talveron::screen::testing {

using screen_check::ExpectedScreen;

// A small record form: a floating 8 x 36 window in 0x0F with a message line, three
// left-justified entry fields between an opening and a closing marker, and a pause field.
inline constexpr ScreenItem kFormItems[] = {
    text_run(1, 1, chars(0xC9, rep(34, 0xCD), 0xBB)),
    repeat_group(6, 1).named("sides"),
    text_run(2, 1, chars(0xBA, rep(34, kTransparent), 0xBA)).in("sides"),
    text_run(8, 1, chars(0xC8, rep(34, 0xCD), 0xBC)),
    display_field(3, 4, 30).named("message"),
    text_run(4, 4, "City    :"),
    text_run(5, 4, "State   :"),
    text_run(6, 4, "Zipcode :"),
    marker(3, 34),                                                           // field 1
    entry_field(4, 13, text_picture(20), 0).left_justified().named("city"),  // field 2
    entry_field(5, 13, text_picture(2), 1).left_justified(),                 // field 3
    entry_field(6, 13, text_picture(5), 2).left_justified(),                 // field 4
    marker(6, 18),                                                           // field 5
    pause_field(6, 18),                                                      // field 6
};
inline constexpr ScreenDef kForm = floating_window(8, 36, 0x0F, kFormItems);
inline constexpr ItemId kFormMessage = text_field(kForm, "message");
static_assert(check(kForm));
static_assert(field_count(kForm) == 6);
static_assert(field_number(kForm, "city") == 2);

// A list: a window of 9 x 20 at display row 3, column 10, in 0x0E; the first list row painted
// 0x0F; five rows with a point bar that names the list gate as its previous field.
inline constexpr ScreenItem kListItems[] = {
    colour_area(2, 2, 1, 18, 0x0F),
    text_run(1, 1, chars(0xC9, rep(18, 0xCD), 0xBB)),
    repeat_group(7, 1).named("sides"),
    text_run(2, 1, chars(0xBA, rep(18, kTransparent), 0xBA)).in("sides"),
    text_run(9, 1, chars(0xC8, rep(18, 0xCD), 0xBC)),
    text_run(8, 2, "Locate:"),
    display_field(8, 9, 5).named("locate"),
    marker(8, 14),                     // field 1: leave gate
    marker(8, 14).named("list gate"),  // field 2
    repeat_group(5, 1).index(0).named("rows"),
    point_field(2, 2, 18).in("rows").back_to("list gate").named("bar"),  // field 3
    display_field(2, 3, 10).in("rows").named("column"),
};
inline constexpr ScreenDef kList = window(9, 20, 3, 10, 0x0E, kListItems);
inline constexpr ItemId kListLocate = text_field(kList, "locate");
inline constexpr ItemId kListColumn = text_field(kList, "column");
inline constexpr int kListBar = field_number(kList, "bar");
static_assert(check(kList));
static_assert(kListBar == 3);
inline constexpr int kListTop = 4;  // display row of list row 1
inline constexpr int kListLeft = 11;

// A menu behind two markers, as the main menu has it.
inline constexpr ScreenItem kMenuItems[] = {
    colour_area(4, 8, 3, 20, 0x1E),
    marker(10, 40),         // field 1
    marker(10, 40),         // field 2
    menu_field(10, 40, 0),  // field 3
    menu_item(4, 10, "First choice").with_highlight(0x0F),
    menu_item(5, 10, "Second").with_highlight(0x0F),
    menu_item(6, 10, "Third"),
};
inline constexpr ScreenDef kMenu = window(12, 40, 2, 1, 0x07, kMenuItems);
static_assert(check(kMenu));

// Two entry fields and nothing before them.
inline constexpr ScreenItem kPairItems[] = {
    entry_field(2, 2, text_picture(6), 0),
    entry_field(3, 2, text_picture(6), 1),
};
inline constexpr ScreenDef kPair = window(4, 10, 10, 10, 0x07, kPairItems);

// The scripted platform with a screen system on it, and the variables the screens bind.
class ScreenTest : public ::testing::Test {
 protected:
  scripted::ScriptedPlatform p;
  Screens screens{p.platform()};
  std::array<char, 20> city{};
  std::array<char, 2> state{};
  std::array<char, 5> zip{};
  std::array<char, 32> menu_text{};
  int cur_row = 1;

  ScreenTest() {
    text::store(city, "");
    text::store(state, "");
    text::store(zip, "");
    text::store(menu_text, "");
  }

  OpenScreen open_form() { return screens.open_screen(kForm, {.texts = {city, state, zip}}); }
  OpenScreen open_list() { return screens.open_screen(kList, {.indexes = {&cur_row}}); }
  OpenScreen open_menu() { return screens.open_screen(kMenu, {.texts = {menu_text}}); }

  // Fills list row n with "ROW n" where the pattern has 'X', leaves it blank where it has '.'.
  void fill_list(std::string_view pattern) {
    const int keep = cur_row;
    for (int r = 1; r <= static_cast<int>(pattern.size()); ++r) {
      cur_row = r;
      screens.write(kListColumn, pattern[static_cast<std::size_t>(r - 1)] == 'X'
                                     ? "ROW " + std::to_string(r)
                                     : std::string());
    }
    cur_row = keep;
  }

  // What the display was last given (at the last wait for a key, or flush).
  const platform::Frame& shown() const { return p.display.frame(); }
  // What the screens hold now, shown or not.
  const platform::Frame& shown_now() const { return screens.frame(); }
  // The expected cells (and cursor, if it says) against what the display was last given, or
  // against what the screens hold now.
  std::string shown_differences(const ExpectedScreen& expected) const {
    return screen_check::differences(expected, screen_check::shown(shown(), p.display.cursor()));
  }
  std::string now_differences(const ExpectedScreen& expected) const {
    return screen_check::differences(expected, screen_check::shown(shown_now(), screens.cursor()));
  }
  std::string dump_now() const { return scripted::describe(screens.frame(), screens.cursor()); }
  std::string screen_dump() const { return scripted::describe(shown(), p.display.cursor()); }
  int beeps() const { return static_cast<int>(p.speaker.beeps().size()); }
};

}  // namespace talveron::screen::testing
