// The screen operations: scroll, clamping, pictures, alerts, keyboard and clock, field access.

#include <optional>

#include "test_screens.h"

namespace talveron::screen::testing {
namespace {

// The count passed and the hinted one differ on purpose: 0, 26 and -26 move one line, keeping the
// direction, and 25 on a five-row rectangle is reported as 5.
struct ScrollCase {
  int count;
  std::vector<std::string> rows;  // the five rows afterwards
  int hinted;                     // the count the display's hint carries
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter when a
// case fails.
void PrintTo(const ScrollCase& c, std::ostream* out) { *out << "scroll by " << c.count; }

// By1, ByMinus26.
std::string count_name(const ::testing::TestParamInfo<ScrollCase>& param) {
  const int count = param.param.count;
  // Test names may not contain a minus sign, so the direction is spelled out and the digits come
  // from the absolute value.
  return (count < 0 ? "ByMinus" : "By") + std::to_string(count < 0 ? -count : count);
}

// ScreenTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class ScrollTest : public ScreenTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollTest, MovesTheRectangle) {
  // Each row gets four characters, "Axyz" to "Exyz", but the rectangle is three wide, so the z in
  // column 4 must stay where it is.
  for (int r = 0; r < 5; ++r) screens.show(10 + r, 1, std::string("ABCDE").substr(r, 1) + "xyz");
  // The window covers rows 3 to 11 and columns 10 to 29, clear of the text in columns 1 to 4. The
  // returned object has to stay in scope, since it keeps the list open during the scroll.
  auto list = open_list();  // current colour 0x0E for the freed lines
  screens.scroll(10, 1, 5, 3, GetParam().count);
  ExpectedScreen expected;
  expected.rows(10, 1, GetParam().rows);
  for (int r = 0; r < 5; ++r) {
    expected.text(10 + r, 4, "z");  // outside the rectangle
    // Three blanks in the expected rows mark a freed line, and only those are checked for the
    // colour. With a count of 1 that is display row 14 alone.
    if (GetParam().rows[static_cast<std::size_t>(r)] == "   ") {
      expected.attributes(10 + r, 1, 1, 3, 0x0E);
    }
  }
  EXPECT_EQ(now_differences(expected), "") << dump_now();
  // Comparing the whole vector also proves that one call leaves exactly one hint.
  EXPECT_EQ(p.display.scrolls(),
            (std::vector<scripted::Scrolled>{{10, 1, 5, 3, GetParam().hinted}}));
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ScrollTest,
    ::testing::Values(ScrollCase{1, {"Bxy", "Cxy", "Dxy", "Exy", "   "}, 1},
                      ScrollCase{-1, {"   ", "Axy", "Bxy", "Cxy", "Dxy"}, -1},
                      ScrollCase{2, {"Cxy", "Dxy", "Exy", "   ", "   "}, 2},
                      ScrollCase{0, {"Bxy", "Cxy", "Dxy", "Exy", "   "}, 1},   // 0: by one
                      ScrollCase{26, {"Bxy", "Cxy", "Dxy", "Exy", "   "}, 1},  // beyond 25: by one
                      ScrollCase{-26, {"   ", "Axy", "Bxy", "Cxy", "Dxy"}, -1},
                      ScrollCase{25, {"   ", "   ", "   ", "   ", "   "}, 5}),  // every line freed
    count_name);

// The hint names the rectangle as it moved: cut at the display's edge.
TEST_F(ScreenTest, ScrollHintsTheRectangleCutAtTheEdge) {
  // From row 20 there are 6 rows down to 25, and from column 70 there are 11 columns up to 80. The
  // count of -3 is smaller than the height left and passes unchanged.
  screens.scroll(20, 70, 10, 20, -3);
  screens.scroll(0, 0, 30, 100, 1);
  EXPECT_EQ(p.display.scrolls(),
            (std::vector<scripted::Scrolled>{{20, 70, 6, 11, -3}, {1, 1, 25, 80, 1}}));
}

TEST_F(ScreenTest, RowsAndColumnsAreTakenIntoTheDisplay) {
  screens.show(0, 0, "X");
  // This lands on (25,80), as the X above lands on (1,1). Both are wiped by the blanks that
  // follow, so neither letter is in the expected cells.
  screens.show(30, 90, "Y");
  // Columns 78 to 80 take ABC. D and E are dropped, which the blank expected at (4,1) confirms.
  screens.show(3, 78, "ABCDE");  // cut at the edge, nothing wraps
  screens.blank(24, 79, 5, 5);
  screens.blank(-3, -3, 2, 2);
  ExpectedScreen expected;
  expected
      .text(1, 1, "  ")  // blanked at (1,1)-(2,2)
      .text(3, 78, "ABC")
      .text(4, 1, " ")
      .text(25, 79, "  ");
  EXPECT_EQ(now_differences(expected), "") << dump_now();
  // Row and column are limited separately: -5 becomes row 1 and 200 becomes column 80.
  screens.show(-5, 200, "Z");
  EXPECT_EQ(now_differences(ExpectedScreen().text(1, 80, "Z")), "");
  screens.set_cursor(0, 99);
  EXPECT_EQ(screens.cursor(), (platform::Cursor{true, 1, 80}));
}

TEST(PictureTest, NumericPictureGroupsDigits) {
  struct Case {
    std::int64_t value;
    std::string_view out;
  };
  // The picture is nine characters wide, commas and sign included. 9,999,999 fills it exactly;
  // 10,000,000 would need ten, so the field is filled with asterisks instead of showing a cut
  // number.
  const Case cases[] = {
      {0, "        0"},       {999, "      999"},      {1000, "    1,000"},  {654321, "  654,321"},
      {9999999, "9,999,999"}, {10000000, "*********"}, {-1234, "   -1,234"},
  };
  for (const Case& c : cases) EXPECT_EQ(format(kNumeric9, c.value), c.out) << c.value;
  EXPECT_EQ(format(text_picture(5), "ABCDEFG"), "ABCDE");
  EXPECT_EQ(format(text_picture(5), "AB"), "AB   ");
  // A number put through a text picture is set from the left and padded like text.
  EXPECT_EQ(format(text_picture(3), 42), "42 ");
}

TEST_F(ScreenTest, FreeMemoryFigureOnRowOne) {
  p.memory.bytes = 1000;
  screens.show_free_memory();
  EXPECT_EQ(now_differences(ExpectedScreen().text(1, 65, "    1,000")), "");
  EXPECT_EQ(screens.free_memory(), 1000);
}

TEST_F(ScreenTest, SeventeenthAlertIsIgnored) {
  text::store(city, "BOSTON");
  auto form = open_form();
  // These take 12 of the 16 places. The Alt+A to Alt+D range counts as one, and PgUp, PgDn and
  // Ctrl+Enter fill the rest.
  for (int k = 1; k <= 12; ++k) screens.alert(keys::f(k));
  screens.alert(keys::alt('A'), keys::alt('D'));
  screens.alert(keys::kPgUp);
  screens.alert(keys::kPgDn);
  screens.alert(keys::kCtrlEnter);
  screens.alert(keys::kCtrlEsc);  // the 17th
  EXPECT_TRUE(screens.alerted(keys::alt('C')));
  EXPECT_FALSE(screens.alerted(keys::kCtrlEsc));
  screens.select_field(2);
  // The X changes the city field first, so finding BOSTON afterwards shows that the old value was
  // put back.
  p.keyboard.type({'X', keys::kCtrlEsc});
  screens.accept();  // Ctrl+Esc not alerted: restores and moves back to the marker
  EXPECT_EQ(screens.field(), 1);
  EXPECT_EQ(text::view(city), text::fit("BOSTON", 20));

  screens.clear_alerts();
  screens.alert(keys::f(5), keys::f(1));  // taken in ascending order
  EXPECT_TRUE(screens.alerted(keys::f(3)));
  EXPECT_FALSE(screens.alerted(keys::kCtrlEnter));
}

TEST_F(ScreenTest, BeepDefaultsAndKeysTheFieldDoesNotHandle) {
  screens.beep();
  screens.beep(440, 5);
  auto list = open_list();
  fill_list("XXXXX");
  screens.select_field(kListBar);
  // F9 means nothing to the bar and causes the third beep, with the default tone. Enter must
  // follow to end accept(), because a script that runs out of keys throws ScriptError.
  p.keyboard.type({keys::f(9), keys::kEnter});
  screens.accept();
  EXPECT_EQ(p.speaker.beeps(), (std::vector<scripted::Beep>{{150, 16}, {440, 5}, {150, 16}}));
}

TEST_F(ScreenTest, KeyboardPeeksAndAskTakes) {
  EXPECT_EQ(screens.keyboard(), 0);
  p.keyboard.type('a', 300);
  EXPECT_EQ(screens.keyboard(), 0);  // not there yet
  p.clock.advance(300);
  EXPECT_EQ(screens.keyboard(), 'a');
  EXPECT_EQ(screens.keyboard(), 'a');  // stays waiting
  // Unlike keyboard(), ask() removes the key from the queue and leaves it in keycode().
  screens.ask();
  EXPECT_EQ(screens.keycode(), 'a');
  EXPECT_EQ(p.keyboard.pending(), 0u);
}

TEST_F(ScreenTest, TimedWaitEndsOnAKeyOrTheLimit) {
  const std::int64_t start = p.clock.monotonic_ms();
  // The limit is in hundredths of a second, so 50 is 500 ms.
  EXPECT_FALSE(screens.wait_for_key(50));
  EXPECT_EQ(p.clock.monotonic_ms() - start, 500);
  p.keyboard.type('s', 200);
  // The key arrives 200 ms into this wait and ends it early, giving 500 + 200 = 700 ms in total.
  EXPECT_TRUE(screens.wait_for_key(50));
  EXPECT_EQ(p.clock.monotonic_ms() - start, 700);
  EXPECT_EQ(screens.keyboard(), 's');  // the key is not taken
  EXPECT_GE(p.display.presents(), 1);  // the display is handed over before waiting
}

TEST_F(ScreenTest, TimedWaitAcrossMidnight) {
  // The wait starts 0.20 s before midnight. The time of day drops back during it, yet the wait
  // must still last its full 500 ms.
  p.clock.set_time_of_day(23, 59, 59, 80);
  const std::int64_t start = p.clock.monotonic_ms();
  EXPECT_FALSE(screens.wait_for_key(50));
  EXPECT_EQ(p.clock.monotonic_ms() - start, 500);
  EXPECT_EQ(screens.clock(), 31);  // 0.30 s past midnight, plus 1
}

TEST_F(ScreenTest, ClockCountsHundredthsSinceMidnightPlusOne) {
  p.clock.set_time_of_day(1, 2, 3, 4);
  // 01:02:03.04 gives 360000 + 12000 + 300 + 4 + 1 = 372305.
  EXPECT_EQ(screens.clock(), 1 * 360000 + 2 * 6000 + 3 * 100 + 4 + 1);
  p.clock.advance(1000);
  EXPECT_EQ(screens.clock(), 1 * 360000 + 2 * 6000 + 4 * 100 + 4 + 1);
}

TEST_F(ScreenTest, DisplayAndUpdateFieldsTakeRanges) {
  text::store(city, "ONE");
  text::store(state, "AA");
  text::store(zip, "11111");
  auto form = open_form();
  text::store(city, "TWO");
  text::store(state, "BB");
  text::store(zip, "22222");
  // Fields 3 and 4 are state and zip. City, field 2, is outside the range and still shows the ONE
  // it had when the form opened.
  screens.display_fields(3, 4);
  const int row = screens.field_row(2);
  EXPECT_EQ(now_differences(ExpectedScreen().rows(row, 13, {"ONE", "BB", "22222"})), "")
      << dump_now();

  text::store(city, "X");
  text::store(state, "X");
  text::store(zip, "X");
  // This copies the other way, from the screen to the variables. Fields 1 and 2 are a marker and
  // city, so state keeps its X until the call without a range.
  screens.update_fields(1, 2);
  EXPECT_EQ(text::view(city), text::fit("ONE", 20));
  EXPECT_EQ(text::view(state), "X ");
  screens.update_fields();
  EXPECT_EQ(text::view(state), "BB");
  EXPECT_EQ(text::view(zip), "22222");
}

TEST_F(ScreenTest, FieldPositionsFollowTheIndexVariable) {
  auto list = open_list();
  const Screens::Rect area = screens.screen_area();
  EXPECT_EQ(area.row, 3);
  EXPECT_EQ(area.col, 10);
  EXPECT_EQ(area.rows, 9);
  EXPECT_EQ(area.cols, 20);
  cur_row = 4;
  // The bar's row depends on the bound variable at the time of the call: with cur_row at 4 it is
  // three rows below the first list row, display row 7.
  EXPECT_EQ(screens.field_row(kListBar), kListTop + 3);
  EXPECT_EQ(screens.field_col(kListBar), kListLeft);
  EXPECT_EQ(screens.field_height(kListBar), 1);
  EXPECT_EQ(screens.field_width(kListBar), 18);
  // Window column 9 in a window that starts at display column 10 is display column 18.
  EXPECT_EQ(screens.field_col(kListLocate), 18);
  EXPECT_EQ(screens.field_width(kListLocate), 5);
  EXPECT_EQ(screens.field_width(1), 0);  // a marker has no width
  EXPECT_EQ(screens.field_row(9), 0);    // no such field
}

TEST_F(ScreenTest, DisplayFieldValuesAreCutOrPadded) {
  auto list = open_list();
  screens.write(kListLocate, "SANTA BARBARA");
  EXPECT_EQ(screens.value(kListLocate), "SANTA");
  screens.write(kListLocate, "SA");
  // The shorter text replaces all five cells, so nothing of SANTA remains behind it.
  EXPECT_EQ(screens.value(kListLocate), "SA   ");
  EXPECT_EQ(text::sub(screens.value(kListLocate), 1, 2), "SA");
  EXPECT_EQ(now_differences(ExpectedScreen().text(10, 18, "SA   ")), "");
}

TEST_F(ScreenTest, OpeningSetsTheKeycodeToZero) {
  p.keyboard.type('q');
  screens.ask();
  // Without a nonzero keycode here, the check for zero after opening would prove nothing.
  ASSERT_EQ(screens.keycode(), 'q');
  auto form = open_form();
  EXPECT_EQ(screens.keycode(), 0);
  EXPECT_EQ(screens.selected(), 1);
  EXPECT_EQ(screens.field(), 0);
}

TEST_F(ScreenTest, BrokenDefinitionsAndMissingBindingsAreRefused) {
  static constexpr ScreenItem kLoose[] = {point_field(2, 2, 10)};  // not in a repeat group
  EXPECT_THROW((void)screens.open_screen(window(5, 20, 1, 1, 0x07, kLoose)), std::invalid_argument);
  // The form's entry fields use text variables 0 to 2, and only one is given.
  EXPECT_THROW((void)screens.open_screen(kForm, {.texts = {city}}), std::invalid_argument);
  // The list's rows group needs an index variable, and none is bound.
  EXPECT_THROW((void)screens.open_screen(kList), std::invalid_argument);
  // A refused open must leave no half-open screen behind.
  EXPECT_EQ(screens.open_count(), 0);
}

}  // namespace
}  // namespace talveron::screen::testing
