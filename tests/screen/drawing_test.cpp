// Drawing and placing screens: floating windows, colours and modifiers, transparent texts,
// the forced colour, and what closing a screen puts back.

#include "test_screens.h"

namespace talveron::screen::testing {
namespace {

// A list across the display: 23 rows from display row 2, the bar at columns 26 to 56.
constexpr ScreenItem kTallItems[] = {
    repeat_group(23, 1).index(0).named("rows"),
    point_field(2, 26, 31).in("rows"),
    display_field(2, 27, 10).in("rows").named("city"),
};
constexpr ScreenDef kTall = full_screen(0x07, kTallItems);
constexpr ItemId kTallCity = text_field(kTall, "city");

constexpr ScreenItem kNoItems[1] = {text_run(1, 1, "")};

struct PlacementCase {
  int bar_row;  // display row of the bar when the input step completed
  int rows;
  int cols;
  int top;
  int left;
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
  *out << c.rows << " x " << c.cols << " after the bar on row " << c.bar_row;
}

// Bar5_8x36: the bar's row and the window's size.
std::string placement_name(const ::testing::TestParamInfo<PlacementCase>& param) {
  const PlacementCase& c = param.param;
  return "Bar" + std::to_string(c.bar_row) + "_" + std::to_string(c.rows) + "x" +
         std::to_string(c.cols);
}

class PlacementTest : public ScreenTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, FloatingWindowGoesAgainstTheLastField) {
  const PlacementCase& c = GetParam();
  auto list = screens.open_screen(kTall, {.indexes = {&cur_row}});
  for (cur_row = 1; cur_row <= 23; ++cur_row) screens.write(kTallCity, "CITY");
  cur_row = c.bar_row - 1;
  p.keyboard.type(keys::kEnter);
  screens.accept();
  ASSERT_EQ(screens.choice(), c.bar_row - 1);
  auto form = screens.open_screen(floating_window(c.rows, c.cols, 0x0F, kNoItems));
  EXPECT_EQ(screens.screen_area().row, c.top);
  EXPECT_EQ(screens.screen_area().col, c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlacementTest,
    ::testing::Values(PlacementCase{5, 8, 36, 6, 23},    // near the top: below, centred across
                      PlacementCase{17, 8, 36, 18, 23},  // just fits below, down to row 25
                      PlacementCase{18, 8, 36, 10, 23},  // near the bottom: ends above the row
                      PlacementCase{20, 8, 36, 12, 23},
                      PlacementCase{13, 13, 20, 7, 57},  // neither: centred; right of the bar
                      PlacementCase{5, 5, 24, 6, 57},    // just fits right, to column 80
                      PlacementCase{5, 5, 25, 6, 2}),    // ends at the bar's column
    placement_name);

// The form as its layout reads, opened on a fresh system: the last output area is (1, 1), so
// the window opens from display row 2, column 1.
TEST_F(ScreenTest, FormIsDrawnAsItsLayout) {
  text::store(city, "SPRINGFIELD");
  text::store(state, "IL");
  text::store(zip, "62701");
  auto form = open_form();
  screens.write(kFormMessage, text::center("Record will be Changed", 30));
  const std::string side = "║" + std::string(34, ' ') + "║";
  std::string top = "╔";
  std::string bottom = "╚";
  for (int k = 0; k < 34; ++k) {
    top += "═";
    bottom += "═";
  }
  ExpectedScreen expected;
  expected
      .rows(2, 1,
            {top + "╗", side, "║      Record will be Changed      ║",
             "║  City    :SPRINGFIELD            ║", "║  State   :IL                     ║",
             "║  Zipcode :62701                  ║", side, bottom + "╝"})
      .attributes(2, 1, 1, 36, 0x0F)
      .text(10, 1, " ", 0x07);  // below the window: untouched
  EXPECT_EQ(now_differences(expected), "") << dump_now();
}

TEST_F(ScreenTest, FloatingWindowGoesAgainstTheLastShow) {
  screens.show(10, 70, "abc");
  auto w = screens.open_screen(floating_window(5, 10, 0x07, kNoItems));
  EXPECT_EQ(screens.screen_area().row, 11);
  EXPECT_EQ(screens.screen_area().col, 61);  // 73 + 10 would pass column 80: ends at column 70
}

TEST_F(ScreenTest, RepeatGroupCopiesTakeTheColourOfTheFirstCopy) {
  auto list = open_list();
  cur_row = 3;
  screens.write(kListColumn, "BOSTON");
  const int row = kListTop + 2;
  // The column starts on the painted first list row (0x0F); every copy uses that colour.
  ExpectedScreen expected;
  expected.text(row, kListLeft + 1, "BOSTON    ", 0x0F).attributes(row, kListLeft + 11, 1, 7, 0x0E);
  // Texts keep the attribute of each cell: the side frame is 0x0E, the painted row stays 0x0F
  // under its transparent characters.
  expected.text(kListTop, kListLeft - 1, "║", 0x0E)
      .attributes(kListTop, kListLeft, 1, 18, 0x0F)
      .text(kListTop, kListLeft + 18, "║", 0x0E);
  EXPECT_EQ(now_differences(expected), "") << dump_now();
  EXPECT_EQ(screens.value(kListColumn), "BOSTON    ");
}

TEST_F(ScreenTest, TransparentCharactersKeepTheFrame) {
  constexpr ScreenItem kItems[] = {
      text_run(1, 1, chars(0xC9, rep(8, 0xCD), 0xBB)),
      text_run(1, 1, chars(kTransparent, kTransparent, " AB ", rep(3, kTransparent), 'Z')),
      text_run(2, 1, chars(0xBA, "City", rep(17, ' '), "St")),
  };
  auto w = screens.open_screen(window(3, 30, 5, 5, 0x1E, kItems));
  EXPECT_EQ(now_differences(ExpectedScreen()
                                .text(5, 5, "╔═ AB ═══Z", 0x1E)
                                .text(6, 5, "║City                 St", 0x1E)),
            "")
      << dump_now();
}

// A frame is drawn as the texts of its lines would be, in table order: a text before it stays
// inside it, a text after it draws over its line, and its cells keep the colour already there.
TEST_F(ScreenTest, AFrameIsDrawnAmongTheTextsInTableOrder) {
  constexpr ScreenItem kItems[] = {
      colour_area(1, 1, 1, 6, 0x4F),
      text_run(2, 1, "xab"),
      double_frame(1, 1, 4, 6),
      text_run(3, 1, chars(0xCC, rep(4, 0xCD), 0xB9)),
  };
  auto w = screens.open_screen(window(4, 6, 5, 5, 0x1E, kItems));
  EXPECT_EQ(now_differences(ExpectedScreen()
                                .text(5, 5, "╔════╗", 0x4F)
                                .text(6, 5, "║ab  ║", 0x1E)
                                .text(7, 5, "╠════╣", 0x1E)
                                .text(8, 5, "╚════╝", 0x1E)),
            "")
      << dump_now();

  constexpr ScreenItem kOneRow[] = {double_frame(1, 1, 1, 6)};
  EXPECT_THROW((void)screens.open_screen(window(3, 6, 1, 1, 0x07, kOneRow)), std::invalid_argument);
}

TEST_F(ScreenTest, ModifiersApplyToTheBaseChoice) {
  static constexpr ScreenItem kItems[] = {
      colour_area(1, 1, 1, 10, 0x1E),
      colour_area(2, 1, 1, 10, 0x01),
      text_run(1, 1, "rev", cell_colour(kReverse)),           // 0x1E reversed
      text_run(1, 5, "blr", cell_colour(kBlink | kReverse)),  // blink, then reverse
      text_run(2, 1, "bri", cell_colour(kBright)),            // 0x01 bright
      text_run(2, 5, "own", own_colour(0x1E, kReverse)),      // own attribute reversed
      display_field(3, 1, 4, own_colour(0x07, kBright)).named("bright"),
  };
  static constexpr ScreenDef kWindow =
      window(4, 10, 1, 1, 0x17, kItems).with_modifiers(kBlink | kBright | kReverse);
  auto w = screens.open_screen(kWindow);
  screens.write(text_field(kWindow, "bright"), "x");
  ExpectedScreen expected;
  expected.text(1, 1, "rev", 0x69)
      .text(1, 5, "blr", 0xE9)
      .text(2, 1, "bri", 0x09)
      .text(2, 5, "own", 0x69)
      .text(3, 1, "x   ", 0x0F)
      .attributes(4, 1, 1, 10, 0xF9);  // the screen's own 0x17: blink 0x97, bright 0x9F, reverse
  EXPECT_EQ(now_differences(expected), "") << dump_now();
}

TEST_F(ScreenTest, ForcedColourOverridesEverything) {
  constexpr ScreenItem kLoading[] = {
      colour_area(12, 36, 1, 11, 0x8E),
      text_run(12, 36, "Loading...."),
  };
  screens.set_hue(7, 0);
  screens.blank();
  auto loading = screens.open_screen(full_screen(0x07, kLoading));
  EXPECT_EQ(now_differences(ExpectedScreen().text(12, 36, "Loading....", 0x07)), "") << dump_now();

  screens.set_hue(0, 7);
  screens.show(25, 1, "A");
  screens.set_hue(30, 1);  // foreground 16 to 31 blink
  screens.show(25, 2, "B");
  screens.set_hue({.background = 1});  // no foreground named: 7
  screens.show(25, 4, "D");
  screens.clear_hue();
  screens.show(25, 3, "C");
  EXPECT_EQ(now_differences(ExpectedScreen()
                                .text(25, 1, "A", 0x70)
                                .text(25, 2, "B", 0x9E)
                                .text(25, 3, "C", 0x07)
                                .text(25, 4, "D", 0x17)),
            "")
      << dump_now();
}

TEST_F(ScreenTest, ClosingAWindowPutsBackWhatItCovered) {
  for (int r = 1; r <= 25; ++r) screens.show(r, 1, std::string(80, static_cast<char>('A' + r)));
  screens.set_cursor(5, 5);
  const platform::Frame before = screens.frame();
  {
    auto menu = open_menu();
    const platform::Frame under_list = screens.frame();
    {
      auto list = open_list();
      auto form = open_form();
      screens.hide_cursor();
      screens.accept();
    }
    EXPECT_EQ(now_differences(ExpectedScreen::whole(under_list)), "");
    EXPECT_EQ(screens.open_count(), 1);
  }
  EXPECT_EQ(screens.open_count(), 0);
  EXPECT_EQ(now_differences(ExpectedScreen::whole(before)), "");
  EXPECT_EQ(screens.cursor(), (platform::Cursor{true, 5, 5}));
}

TEST_F(ScreenTest, ClosedWindowGivesTheScreenBelowItsColourBack) {
  auto menu = open_menu();  // 0x07
  {
    auto list = open_list();  // 0x0E
    screens.show(20, 1, "L");
  }
  screens.show(20, 2, "M");
  EXPECT_EQ(now_differences(ExpectedScreen().text(20, 2, "M", 0x07)), "");
}

TEST_F(ScreenTest, FullScreenDiscardsTheScreensBelow) {
  constexpr ScreenItem kCredits[] = {text_run(10, 30, "Thanks")};
  std::optional<OpenScreen> menu(open_menu());
  auto list = open_list();
  {
    auto credits = screens.open_screen(full_screen(0x1F, kCredits));
    EXPECT_EQ(screens.open_count(), 1);
  }
  const platform::Frame after = screens.frame();
  EXPECT_EQ(screens.open_count(), 0);
  menu.reset();  // its screen is gone already: nothing is put back
  EXPECT_EQ(now_differences(ExpectedScreen::whole(after).text(10, 30, "Thanks", 0x1F)), "");
}

TEST_F(ScreenTest, MenuWindowLeavesRowOneToTheFreeMemoryFigure) {
  constexpr ScreenItem kItems[] = {text_run(1, 1, chars(0xC9, rep(78, 0xCD), 0xBB))};
  auto menu = screens.open_screen(window(24, 80, 2, 1, 0x07, kItems));
  screens.show_free_memory();
  screens.flush();
  EXPECT_EQ(
      shown_differences(ExpectedScreen()
                            .text(1, 1, std::string(64, ' ') + "  524,288" + std::string(7, ' '))
                            .text(2, 1, "╔═══")),
      "");
}

TEST_F(ScreenTest, NothingIsShownUntilTheProgramWaitsOrFlushes) {
  auto menu = open_menu();
  auto list = open_list();
  EXPECT_EQ(p.display.presents(), 0);
  screens.flush();
  EXPECT_EQ(p.display.presents(), 1);
  EXPECT_EQ(shown_differences(ExpectedScreen::whole(screens.frame())), "");
  screens.flush();  // nothing changed: nothing to hand over
  EXPECT_EQ(p.display.presents(), 1);
}

}  // namespace
}  // namespace talveron::screen::testing
