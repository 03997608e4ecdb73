// The expected-screen report: what it checks, what it leaves alone, and how it words a
// difference, over a scripted frame and over a tmux capture.

#include "expected_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "screen_grid.h"

namespace talveron::screen_check {
namespace {

// Row 3 from column 5: "╔═" in 0x0E; a NUL in 0x00 at (1, 1); blanks in 0x07 elsewhere.
platform::Frame small_frame() {
  platform::Frame frame;
  // This NUL lets the table tell an unwritten-looking cell from a real space: text(1, 1, " ") must
  // fail here.
  frame.at(1, 1) = platform::Cell{0x00, 0x00};
  frame.at(3, 5) = platform::Cell{0xC9, 0x0E};
  frame.at(3, 6) = platform::Cell{0xCD, 0x0E};
  return frame;
}

TEST(ExpectedScreenTest, ChecksOnlyWhatItNames) {
  // No cursor is passed here, unlike the captures in the loop below, so this screen serves the
  // last expectation alone.
  const ShownScreen screen = shown(small_frame());
  struct Case {
    const char* what;
    ExpectedScreen expected;
    bool matches;
  };
  // Each row gives a statement and whether small_frame() satisfies it. The attribute case three
  // columns wide fails on column 7, a blank in 0x07 beside the two cells in 0x0E. The
  // any_attributes cases show that dropping the colour demand leaves the glyph demand standing.
  const Case cases[] = {
      {"nothing named", ExpectedScreen(), true},
      {"glyphs and attribute", ExpectedScreen().text(3, 5, "╔═", 0x0E), true},
      {"glyphs, any attribute", ExpectedScreen().text(3, 5, "╔═"), true},
      {"attributes, any glyph", ExpectedScreen().attributes(3, 5, 1, 2, 0x0E), true},
      {"a wrong glyph", ExpectedScreen().text(3, 5, "╔╗"), false},
      {"a wrong attribute", ExpectedScreen().attributes(3, 5, 1, 3, 0x0E), false},
      {"a blank where NUL is", ExpectedScreen().text(1, 1, " "), false},
      {"any attribute over a wrong one, the glyphs kept",
       ExpectedScreen().text(3, 5, "╔═", 0x07).any_attributes(3, 5, 1, 2), true},
      {"any attribute, a wrong glyph kept",
       ExpectedScreen().text(3, 5, "╔╗", 0x0E).any_attributes(3, 5, 1, 2), false},
      {"a later statement replaces", ExpectedScreen().text(3, 5, "xx", 0x07).text(3, 5, "╔═", 0x0E),
       true},
      {"the whole frame", ExpectedScreen::whole(small_frame()), true},
      {"a cell past the edge", ExpectedScreen().text(25, 80, "ab"), false},
      {"a hidden cursor anywhere", ExpectedScreen().cursor({false, 9, 9}), true},
  };
  for (const Case& c : cases) {
    // An empty report means a match. The actual cursor is hidden at (1, 1), so the case that
    // expects it hidden at (9, 9) passes only because a hidden cursor's position is not compared.
    EXPECT_EQ(differences(c.expected, shown(small_frame(), {false, 1, 1})).empty(), c.matches)
        << c.what;
  }
  EXPECT_NE(differences(ExpectedScreen().cursor({false, 1, 1}), screen), "")
      << "a screen that does not say where its cursor is cannot match one";
}

TEST(ExpectedScreenTest, NamesTheDifferingCellsAndPrintsTheirRows) {
  // One report has to carry three kinds of difference: column 5 has the right glyph in the wrong
  // colour, column 6 differs in both, and the cursor is one column off.
  const std::string report =
      differences(ExpectedScreen().text(3, 5, "╔╗", 0x1E).cursor({true, 3, 5}),
                  shown(small_frame(), {true, 3, 6}));
  EXPECT_NE(report.find("row 3 col 5: expected '╔' 0x1E, got '╔' 0x0E\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("row 3 col 6: expected '╗' 0x1E, got '═' 0x0E\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("cursor: expected at row 3 col 5, got at row 3 col 6\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("row 3 is |    ╔═"), std::string::npos) << report;

  // All 20 cells differ, since row 1 holds a NUL and then blanks. With a limit of 4, the other 16
  // are only counted.
  const std::string many =
      differences(ExpectedScreen().text(1, 1, std::string(20, 'x')), shown(small_frame()), 4);
  EXPECT_NE(many.find("row 1 col 1: expected 'x', got NUL 0x00\n"), std::string::npos) << many;
  EXPECT_NE(many.find("... and 16 more differing cells\n"), std::string::npos) << many;
}

// A capture's colours count only when they have a PC form and are not bold.
TEST(ExpectedScreenTest, ReadsATmuxCaptureCellByCell) {
  // Row 1 holds five characters and row 2 one, in a grid of 2 by 6, so the cells after them are
  // never written.
  const e2e::ScreenGrid grid = e2e::parse_capture(
      "\x1b[34;47m\xe2\x95\x94\x1b[0mA\x1b[1mB\x1b[0;38;2;170;85;0mC\x1b[0;101mD\n"
      "\x1b[38;2;1;2;3mE",
      2, 6);
  ExpectedScreen expected;
  // SGR 34 is ANSI 4, PC blue 1, and 47 is light grey 7, which gives 0x71. Column 6 receives no
  // character and keeps the default blank in 0x07.
  expected.text(1, 1, "╔", 0x71).text(1, 2, "A", 0x07).text(1, 6, " ", 0x07);
  EXPECT_EQ(differences(expected, grid), "");
  expected.text(1, 4, "C", 0x06);
  EXPECT_EQ(differences(expected, grid), "") << "brown is AA5500";
  // B is bold, D has a bright background and E has an RGB value outside the CGA table. Their
  // glyphs must still match when no colour is asked for.
  for (const auto& [row, col, glyph] : {std::tuple{1, 3, "B"}, {1, 5, "D"}, {2, 1, "E"}}) {
    const std::string report = differences(ExpectedScreen().text(row, col, glyph), grid);
    EXPECT_EQ(report, "") << glyph;
    // The expected attribute is the very byte the grid holds, so the difference can come only from
    // the cell's other colour flags.
    const std::string colours =
        differences(ExpectedScreen().attributes(row, col, 1, 1, grid.at(row, col).attr), grid);
    EXPECT_NE(colours.find("(no PC form)"), std::string::npos) << glyph << ": " << colours;
  }
}

}  // namespace
}  // namespace talveron::screen_check
