// The terminal backend end to end: talveron-screen-demo in tmux, its screen read back cell by
// cell, keys sent as tmux key names, literal UTF-8 and exact bytes.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/cp437.h"
#include "platform/display_layout.h"
#include "tmux_session.h"

namespace talveron::e2e {
namespace {

std::unique_ptr<TmuxSession> start_demo(std::vector<std::pair<std::string, std::string>> env = {},
                                        int rows = 25, int cols = 80) {
  auto tmux =
      std::make_unique<TmuxSession>(TmuxOptions{.command = {build_program("talveron-screen-demo")},
                                                .environment = std::move(env),
                                                .rows = rows,
                                                .cols = cols});
  return tmux;
}

class ScreenDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) {
      if (std::getenv("TALVERON_SKIP_TMUX")) GTEST_SKIP() << "tmux is not installed";
      FAIL() << "tmux is not installed (set TALVERON_SKIP_TMUX=1 to skip the terminal tests)";
    }
  }

  void start(std::vector<std::pair<std::string, std::string>> env = {}, int rows = 25,
             int cols = 80) {
    tmux_ = start_demo(std::move(env), rows, cols);
    ASSERT_TRUE(tmux_->wait_for_text("Key 0: none")) << tmux_->last_screen_text();
  }

  // Sends a key and waits until the demo shows it as key number `count`; the code it shows.
  std::string key_shown(const std::function<void()>& send, int count) {
    send();
    std::string prefix = "Key " + std::to_string(count) + ": 0x";
    if (!tmux_->wait_for_text(prefix, 5000)) return "(no key)";
    auto at = tmux_->last_capture().find(prefix);
    std::string code;
    for (int c = at->second + static_cast<int>(prefix.size()); c <= 80; ++c) {
      const std::string& g = tmux_->last_capture().at(at->first, c).glyph;
      if (g == " ") break;
      code += g;
    }
    return code;
  }

  std::unique_ptr<TmuxSession> tmux_;
};

using screen_check::ExpectedScreen;

const std::map<char, std::uint8_t> kLegend = {
    {'F', 0x1F}, {'Y', 0x1E}, {'g', 0x17}, {'s', 0x13}, {'S', 0x71}, {'k', 0x8C},
    {'b', 0x0F}, {'n', 0x06}, {'u', 0x19}, {'r', 0x4C}, {'c', 0x30},
};

// Attributes written as legend letters, one per cell from (row, col).
void paint_letters(ExpectedScreen& screen, int row, int col, std::string_view letters) {
  for (char letter : letters) screen.attributes(row, col++, 1, 1, kLegend.at(letter));
}

// The frame, the shades and the colours, in both colour modes.
TEST_F(ScreenDemo, CellsAndColoursReadBackExactly) {
  for (const char* colorterm : {"", "truecolor"}) {
    SCOPED_TRACE(std::string("COLORTERM=") + colorterm);
    start({{"COLORTERM", colorterm}});
    std::string border = "╔";
    for (int i = 0; i < 78; ++i) border += "═";
    std::string bottom = "╚";
    for (int i = 0; i < 78; ++i) bottom += "═";
    ExpectedScreen expected;
    expected.text(1, 1, border + "╗")
        .text(25, 1, bottom + "╝")
        .text(2, 1, "║ Talveron screen test   ")
        .text(13, 3, "░░░░░░░░░░░░░░░░░░░░▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓ ")
        .text(15, 3, "Blink  Bright  Brown  Blue  Red")
        .text(16, 1, "║" + std::string(78, ' ') + "║")
        .cursor({true, 23, 24});
    paint_letters(expected, 1, 1, std::string(80, 'F'));
    paint_letters(expected, 25, 1, std::string(80, 'F'));
    paint_letters(expected, 2, 1, "FgYYYYYYYYYYYYYYYYYYYYgg");
    paint_letters(expected, 13, 3, std::string(20, 's') + std::string(20, 'S') + "g");
    paint_letters(expected, 15, 3, "kkkkkggbbbbbbggnnnnngguuuuggrrr");
    // Every code page 437 character as its glyph (0x00 as a blank), in 0x30; and the colours.
    for (int b = 0; b < 256; ++b) {
      char32_t u = b == 0 ? U' ' : cp437::to_unicode(static_cast<std::uint8_t>(b));
      std::string glyph;
      cp437::append_utf8(glyph, u);
      expected.text(4 + b / 32, 3 + b % 32, glyph, 0x30);
    }
    for (int fg = 0; fg < 16; ++fg)
      expected.attributes(14, 3 + fg, 1, 1, static_cast<std::uint8_t>(fg));
    for (int bg = 0; bg < 8; ++bg)
      expected.attributes(14, 20 + bg, 1, 1, static_cast<std::uint8_t>(bg << 4));
    EXPECT_EQ(tmux_->wait_for_screen(expected), "");
    EXPECT_TRUE(tmux_->pane_state().alternate_on);
    tmux_.reset();
  }
}

TEST_F(ScreenDemo, KeysInEveryFormReachTheProgramAsKeyCodes) {
  start();
  struct Case {
    const char* how;
    std::function<void(TmuxSession&)> send;
    const char* code;
  };
  auto name = [](std::string_view n) { return [n](TmuxSession& t) { t.send_keys({n}); }; };
  auto text = [](std::string_view s) { return [s](TmuxSession& t) { t.send_text(s); }; };
  auto bytes = [](std::string_view b) { return [b](TmuxSession& t) { t.send_bytes(b); }; };
  const Case cases[] = {
      {"Enter", name("Enter"), "101"},
      {"BSpace", name("BSpace"), "102"},
      {"Tab", name("Tab"), "103"},
      {"BTab", name("BTab"), "114"},
      {"Up", name("Up"), "106"},
      {"Down", name("Down"), "10D"},
      {"Left", name("Left"), "109"},
      {"Right", name("Right"), "10A"},
      {"Home", name("Home"), "105"},
      {"End", name("End"), "10C"},
      {"PPage", name("PPage"), "107"},
      {"NPage", name("NPage"), "10E"},
      {"C-PPage", name("C-PPage"), "11C"},
      {"C-NPage", name("C-NPage"), "120"},
      {"IC", name("IC"), "10F"},
      {"DC", name("DC"), "110"},
      {"C-Left", name("C-Left"), "11D"},
      {"C-Right", name("C-Right"), "11E"},
      {"C-Home", name("C-Home"), "11B"},
      {"C-End", name("C-End"), "11F"},
      {"F1", name("F1"), "801"},
      {"S-F1", name("S-F1"), "E01"},
      {"C-F5", name("C-F5"), "A05"},
      {"M-F3", name("M-F3"), "C03"},
      {"M-a", name("M-a"), "441"},
      {"C-q", name("C-q"), "251"},
      {"C-s for Ctrl+Enter", name("C-s"), "118"},
      {"C-x for Ctrl+Esc", name("C-x"), "117"},
      {"C-Space", name("C-Space"), "122"},
      {"KPEnter", name("KPEnter"), "101"},
      {"typed a", text("a"), "061"},
      {"typed é", text("é"), "082"},
      {"typed ½", text("½"), "0AB"},
      {"typed ß", text("ß"), "0E1"},
      {"kitty Ctrl+Enter", bytes("\x1b[13;5u"), "118"},
      {"kitty Ctrl+Esc", bytes("\x1b[27;5u"), "117"},
      {"kitty keypad Enter", bytes("\x1b[57414u"), "101"},
      {"kitty Ctrl+S", bytes("\x1b[115;5u"), "118"},
      {"modifyOtherKeys Ctrl+Enter", bytes("\x1b[27;5;13~"), "118"},
      {"modifyOtherKeys Ctrl+X", bytes("\x1b[27;5;120~"), "117"},
      {"rxvt Home", bytes("\x1b[7~"), "105"},
      {"Linux console F1", bytes("\x1b[[A"), "801"},
      {"pasted text",
       bytes("\x1b[200~\x7f"
             "Z\x1b[201~"),
       "05A"},
  };
  int count = 0;
  for (const Case& c : cases) {
    std::string shown = key_shown([&] { c.send(*tmux_); }, ++count);
    EXPECT_EQ(shown, c.code) << c.how << "\n" << tmux_->last_screen_text();
  }
  // A character without a code page 437 form is dropped (with a beep): the next key is next.
  tmux_->send_text("€");
  EXPECT_EQ(key_shown([&] { tmux_->send_text("x"); }, ++count), "078");
}

// Down and Up move the demo's band of lines (rows 17 to 21 from column 46) the way a list moves,
// with the display told: the real terminal shows every line where it belongs, the rows around
// the band and the frame's sides untouched, and in a larger terminal the area beyond the display
// still blank.
TEST_F(ScreenDemo, MovedLinesShowExactlyInTheTerminal) {
  struct Size {
    int rows, cols;
  };
  for (Size size : {Size{25, 80}, Size{30, 100}}) {
    for (const char* colorterm : {"", "truecolor"}) {
      SCOPED_TRACE(std::to_string(size.cols) + " x " + std::to_string(size.rows) +
                   " COLORTERM=" + colorterm);
      start({{"COLORTERM", colorterm}}, size.rows, size.cols);
      int count = 0;
      for (const char* key : {"Down", "Down", "Down", "Up", "Down", "Down"})
        ASSERT_NE(key_shown([&] { tmux_->send_keys({key}); }, ++count), "(no key)");
      ExpectedScreen expected;
      expected.text(16, 1, "║" + std::string(78, ' ') + "║").text(22, 1, "║ Key 6: 0x10D");
      for (int k = 0; k < 5; ++k) {
        const int line = 5 + k;  // four lines up in all
        const std::string band = " Line 0" + std::to_string(line) + " ░▒▓█" + std::string(19, ' ');
        expected.text(17 + k, 1, "║", 0x1F)
            .text(17 + k, 2, std::string(44, ' '), 0x17)
            .text(17 + k, 46, band, static_cast<std::uint8_t>(0x10 + line % 7 + 9))
            .text(17 + k, 78, "  ", 0x17)
            .text(17 + k, 80, "║", 0x1F);
      }
      // In a larger terminal the display is centred, and the rest (the key line, which the demo
      // leaves blank, and everything around it) stays blank.
      const platform::Placement where = platform::placement_in(size.rows, size.cols);
      ExpectedScreen in_terminal = expected.moved(where.row_offset, where.col_offset);
      for (int r = 1; r <= size.rows; ++r) {
        const int display_row = r - where.row_offset;
        if (display_row < 1 || display_row > 25) {
          in_terminal.text(r, 1, std::string(static_cast<std::size_t>(size.cols), ' '));
          continue;
        }
        in_terminal.text(r, 1, std::string(static_cast<std::size_t>(where.col_offset), ' '));
        in_terminal.text(
            r, 81 + where.col_offset,
            std::string(static_cast<std::size_t>(size.cols - 80 - where.col_offset), ' '));
      }
      EXPECT_EQ(tmux_->wait_for_screen(in_terminal), "");
      tmux_.reset();
    }
  }
}

TEST_F(ScreenDemo, EscEndsWithStatusZeroAndTheTerminalBackToNormal) {
  start();
  tmux_->send_bytes("\x1b");  // a lone Esc: told from a sequence by its timeout
  EXPECT_EQ(tmux_->wait_for_exit(), 0);
  PaneState pane = tmux_->pane_state();
  EXPECT_FALSE(pane.alternate_on);
  EXPECT_TRUE(pane.cursor_visible);
  EXPECT_TRUE(pane.normal_mode());
}

TEST_F(ScreenDemo, SmallTerminalShowsTheMessageAndGrowingBackRedraws) {
  start();
  tmux_->resize(20, 70);
  ASSERT_TRUE(
      tmux_->wait_for_text("Talveron needs a terminal of at least 80 x 24; this one is 70 x 20."))
      << tmux_->last_screen_text();
  EXPECT_FALSE(tmux_->last_capture().contains("Key 0"));
  tmux_->send_keys({"C-PPage"});  // typed meanwhile: waits
  tmux_->resize(25, 80);
  ASSERT_TRUE(tmux_->wait_for_text("Key 1: 0x11C")) << tmux_->last_screen_text();
  EXPECT_EQ(tmux_->wait_for_screen(
                ExpectedScreen().text(2, 1, "║ Talveron screen test").text(25, 80, "╝")),
            "");
  EXPECT_FALSE(tmux_->last_capture().contains("Talveron needs"));
}

TEST_F(ScreenDemo, TerminatedBySigtermTheTerminalIsRestored) {
  start();
  std::optional<int> pid = tmux_->program_pid();
  ASSERT_TRUE(pid);
  ::kill(*pid, SIGTERM);
  EXPECT_EQ(tmux_->wait_for_exit(), 128 + SIGTERM);
  EXPECT_TRUE(tmux_->pane_state().normal_mode());
}

// A waiting program uses no processor: its CPU time over one idle second stays near zero (a
// busy wait would use about 100 ticks).
TEST_F(ScreenDemo, WaitingUsesNoProcessor) {
  start();
  std::optional<int> pid = tmux_->program_pid();
  ASSERT_TRUE(pid);
  auto cpu_ticks = [&] {
    std::ifstream in("/proc/" + std::to_string(*pid) + "/stat");
    std::string line;
    std::getline(in, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) fields >> skip;  // fields 3 to 13
    long utime = 0, stime = 0;
    fields >> utime >> stime;
    return utime + stime;
  };
  long before = cpu_ticks();
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_LE(cpu_ticks() - before, 5);
}

}  // namespace
}  // namespace talveron::e2e
