// The program in terminals other than 80 x 25 with colours and UTF-8 (tmux): 80 x 24, where the
// screens lie one row up; a terminal too small, which Ctrl+C and Ctrl+Q leave; NO_COLOR with a
// locale without UTF-8, where the highlights (and, in 80 x 26, the keys of the key line) stay
// visible without colour and only ASCII shows.

#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/app/expected_screens.h"
#include "tests/app/program_in_terminal.h"

namespace talveron::app::testing {
namespace {

using screen_check::ExpectedScreen;

class AnyTerminal : public ProgramInTerminal {};

// The menu, the stop window and the credits in 80 x 24: rows 2 to 25 of the 25-row screens.
TEST_F(AnyTerminal, MenuStopWindowAndCreditsIn80x24) {
  import_bundled_data();
  start({}, 24, 80);
  ASSERT_EQ(tmux_->wait_for_screen(main_menu_screen(std::nullopt).shifted_up(1)), "");
  tmux_->send_keys({"Escape"});
  // The credits have nothing on display row 1: every line of them is there.
  for (const char* line : {"T A L V E R O N", "A directory of United States ZIP codes",
                           "Thank you for using Talveron", "Press any key", "Talveron 0.1"}) {
    EXPECT_TRUE(tmux_->wait_for_text(line)) << line << "\n" << tmux_->last_screen_text();
  }
  tmux_->send_keys({"x"});
  EXPECT_EQ(tmux_->wait_for_exit(), 0);
  EXPECT_TRUE(tmux_->pane_state().normal_mode());

  std::filesystem::create_directory(dir_ / "empty");  // no data: the stop window at start-up
  start({}, 24, 80, {"-C", (dir_ / "empty").string()});
  EXPECT_EQ(
      tmux_->wait_for_screen(
          start_up_stop_screen(" 'Cannot Create TALVERON.DAT - Error: NO CREATE ").shifted_up(1)),
      "");
  tmux_->send_keys({"Escape"});
  EXPECT_EQ(tmux_->wait_for_exit(), 0);
}

// Too small: the message says what is needed and which keys end the program. Other keys wait
// for the terminal to be large enough; Ctrl+C (as an interrupt: status 130) and Ctrl+Q (status
// 0) end the program at once, the terminal restored.
TEST_F(AnyTerminal, TooSmallCtrlCOrCtrlQEndsWithTheTerminalRestored) {
  import_bundled_data();
  struct Case {
    const char* key;
    int status;
  };
  for (const Case& c : {Case{"C-c", 128 + SIGINT}, Case{"C-q", 0}}) {
    SCOPED_TRACE(c.key);
    start({}, 24, 79);
    ASSERT_TRUE(
        tmux_->wait_for_text("Talveron needs a terminal of at least 80 x 24; this one is 79 x 24."))
        << tmux_->last_screen_text();
    EXPECT_TRUE(tmux_->last_capture().contains("Ctrl+C or Ctrl+Q ends Talveron."));
    EXPECT_EQ(tmux_->last_capture().row_text(2).substr(0, 31), "Ctrl+C or Ctrl+Q ends Talveron.");

    // A key typed now is kept for the menu: Down moves its highlight once the terminal fits.
    tmux_->send_keys({"Down"});
    tmux_->resize(24, 80);
    ExpectedScreen second_item = main_menu_screen(std::nullopt);
    second_item.attributes(13, 28, 1, 28, 0x1E).attributes(14, 33, 1, 19, 0x0F);
    ASSERT_EQ(tmux_->wait_for_screen(second_item.shifted_up(1)), "");
    tmux_->resize(24, 79);
    ASSERT_TRUE(tmux_->wait_for_text("Ctrl+C or Ctrl+Q ends Talveron."))
        << tmux_->last_screen_text();

    tmux_->send_keys({c.key});
    EXPECT_EQ(tmux_->wait_for_exit(), c.status);
    EXPECT_TRUE(tmux_->pane_state().normal_mode());
  }
}

// Every cell of a screen: its glyph one ASCII byte, no colour set.
std::string colour_or_non_ascii(const e2e::ScreenGrid& screen) {
  for (int r = 1; r <= screen.rows(); ++r) {
    for (int c = 1; c <= screen.cols(); ++c) {
      const e2e::ScreenCell& cell = screen.at(r, c);
      const unsigned char first = static_cast<unsigned char>(cell.glyph[0]);
      if (cell.glyph.size() != 1 || first < 0x20 || first > 0x7E)
        return "non-ASCII at " + std::to_string(r) + "," + std::to_string(c);
      if (cell.coloured) return "colour at " + std::to_string(r) + "," + std::to_string(c);
    }
  }
  return "";
}

// Whether the cells of a row from col, count of them, are all bold or all reverse (what), and
// the cells just outside them are not.
bool marked(const e2e::ScreenGrid& screen, int row, int col, int count, bool reverse) {
  const auto is = [&](int c) {
    const e2e::ScreenCell& cell = screen.at(row, c);
    return reverse ? cell.reverse : cell.bold;
  };
  for (int c = col; c < col + count; ++c)
    if (!is(c)) return false;
  return !is(col - 1) && !is(col + count);
}

// NO_COLOR=1 and LANG=C: no colour anywhere, only ASCII, and the menu's highlighted item (bold),
// a list's bar and the entry field being edited (reverse) stand out without it.
TEST_F(AnyTerminal, NoColourAndNoUtf8StillShowWhereTheUserIs) {
  import_bundled_data();
  start({{"NO_COLOR", "1"}, {"LANG", "C"}});
  ASSERT_TRUE(tmux_->wait_for_text("+=====")) << tmux_->last_screen_text();
  ASSERT_TRUE(tmux_->wait_for([](const e2e::ScreenGrid& s) {
    return s.contains("Locate by Zip Code") && marked(s, 13, 28, 28, false);
  })) << tmux_->last_screen_text();
  e2e::ScreenGrid menu = tmux_->last_capture();
  EXPECT_EQ(colour_or_non_ascii(menu), "");
  EXPECT_EQ(menu.row_text(2).substr(0, 4), "+===");
  EXPECT_EQ(menu.row_text(3).substr(0, 4), "|###");
  EXPECT_FALSE(menu.at(14, 33).bold) << "the other items are plain";

  tmux_->send_keys({"Down", "Enter"});  // the city-name list: its bar on the first row
  ASSERT_TRUE(tmux_->wait_for([](const e2e::ScreenGrid& s) {
    return s.contains("Locate:") && marked(s, 6, 26, 31, true);
  })) << tmux_->last_screen_text();
  EXPECT_EQ(colour_or_non_ascii(tmux_->last_capture()), "");
  EXPECT_FALSE(tmux_->last_capture().at(7, 30).reverse);

  tmux_->send_keys({"IC"});  // the form below the bar: its City field being edited
  ASSERT_TRUE(tmux_->wait_for_text("Record will be Added")) << tmux_->last_screen_text();
  const std::optional<std::pair<int, int>> city = tmux_->last_capture().find("City    :");
  ASSERT_TRUE(city.has_value());
  ASSERT_TRUE(tmux_->wait_for([&](const e2e::ScreenGrid& s) {
    return marked(s, city->first, city->second + 9, 20, true);
  })) << tmux_->last_screen_text();
  EXPECT_EQ(colour_or_non_ascii(tmux_->last_capture()), "");

  tmux_->send_keys({"C-x"});
  ASSERT_TRUE(tmux_->wait_for_text("Locate:")) << tmux_->last_screen_text();
  tmux_->send_keys({"C-x"});
  ASSERT_TRUE(tmux_->wait_for_text("Locate by Zip Code")) << tmux_->last_screen_text();
  tmux_->send_keys({"C-x"});
  ASSERT_TRUE(tmux_->wait_for_text("T A L V E R O N")) << tmux_->last_screen_text();
  tmux_->send_keys({"x"});
  EXPECT_EQ(tmux_->wait_for_exit(), 0);
}

// The key line without colour and in ASCII, in a terminal of 80 x 26: the keys' names bold, the
// rest plain, no colour anywhere.
TEST_F(AnyTerminal, KeyLineWithoutColourInAscii) {
  import_bundled_data();
  start({{"NO_COLOR", "1"}, {"LANG", "C"}}, 26, 80);
  const std::string keys = "Up/Down Move  Enter Open  Esc Leave  F1 Help";
  ASSERT_TRUE(tmux_->wait_for([&](const e2e::ScreenGrid& s) {
    return s.row_text(26).substr(0, keys.size()) == keys;
  })) << tmux_->last_screen_text();
  const e2e::ScreenGrid& shown = tmux_->last_capture();
  EXPECT_EQ(colour_or_non_ascii(shown), "");
  EXPECT_TRUE(marked(shown, 26, 15, 5, false)) << "Enter in bold";
  EXPECT_TRUE(marked(shown, 26, 38, 2, false)) << "F1 in bold";
  EXPECT_FALSE(shown.at(26, 9).bold) << "Move plain";
  tmux_->send_keys({"C-x"});
  ASSERT_TRUE(tmux_->wait_for_text("T A L V E R O N")) << tmux_->last_screen_text();
  tmux_->send_keys({"x"});
  EXPECT_EQ(tmux_->wait_for_exit(), 0);
}

// --ascii in a UTF-8 locale: the same ASCII glyphs, in colour.
TEST_F(AnyTerminal, AsciiOptionKeepsTheColours) {
  import_bundled_data();
  start({}, 25, 80, {"--ascii"});
  ExpectedScreen menu;
  menu.text(2, 1, "+" + std::string(78, '=') + "+", 0x0E).text(3, 2, "####", 0x07);
  menu.text(13, 28, "Find Zip Code within a State", 0x0F);
  EXPECT_EQ(tmux_->wait_for_screen(menu), "");
  tmux_->send_keys({"C-x"});
  ASSERT_TRUE(tmux_->wait_for_text("T A L V E R O N")) << tmux_->last_screen_text();
  tmux_->send_keys({"x"});
  EXPECT_EQ(tmux_->wait_for_exit(), 0);
}

}  // namespace
}  // namespace talveron::app::testing
