// The screen writer, judged by what a terminal shows: its output is applied to GridEmulator and
// the grid is compared with the frame (characters back through code page 437, colours back to
// PC attributes).

#include "platform/terminal/screen_writer.h"

#include <gtest/gtest.h>

#include <random>

#include "expected_screen.h"
#include "grid_emulator.h"
#include "platform/cp437.h"

namespace talveron::terminal {
namespace {

using platform::Cursor;
using platform::Frame;
using platform::kCols;
using platform::kRows;

constexpr ColourMode kModes[] = {ColourMode::kSixteen, ColourMode::kTrueColour};

// Where the emulator's grid differs from the frame, or "" when it shows it.
std::string differences_from_frame(GridEmulator& term, const Frame& frame) {
  return screen_check::differences(screen_check::ExpectedScreen::whole(as_shown(frame)),
                                   screen_check::shown(term.frame()));
}

Frame random_frame(std::mt19937& rng) {
  Frame f;
  for (platform::Cell& c : f.cells)
    c = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
  return f;
}

Frame every_character() {
  Frame f;
  for (int b = 0; b < 256; ++b) f.at(1 + b / 32, 1 + b % 32) = {static_cast<std::uint8_t>(b), 0x1E};
  return f;
}

TEST(ScreenWriter, FirstFrameShowsEveryCharacterAndColourExactly) {
  for (ColourMode mode : kModes) {
    ScreenWriter writer(mode);
    GridEmulator term;
    Frame frame = every_character();
    for (int a = 0; a < 256; ++a)
      frame.at(10 + a / 80, 1 + a % 80) = {'A', static_cast<std::uint8_t>(a)};
    frame.at(kRows, kCols) = {0xBC, 0x4F};  // the bottom right corner, written without scrolling
    term.apply(writer.present(frame, Cursor{}));
    EXPECT_EQ(differences_from_frame(term, frame), "");
    EXPECT_TRUE(term.problems().empty()) << term.problems().front();
    EXPECT_FALSE(term.cursor_visible());
  }
}

// Random frames changing a little or a lot, random cursors, and now and then a resize or a lost
// screen: after each step the terminal shows exactly the last frame.
TEST(ScreenWriter, AfterAnySequenceOfFramesTheTerminalShowsTheLastOne) {
  for (ColourMode mode : kModes) {
    std::mt19937 rng(mode == ColourMode::kSixteen ? 1 : 2);
    ScreenWriter writer(mode);
    GridEmulator term;
    Frame frame = random_frame(rng);
    for (int step = 0; step < 300; ++step) {
      switch (rng() % 8) {
        case 0:
          frame = random_frame(rng);
          break;
        case 1: {  // a rectangle of one cell value, like a window opening
          platform::Cell fill{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
          int r0 = 1 + static_cast<int>(rng() % kRows), c0 = 1 + static_cast<int>(rng() % kCols);
          for (int r = r0; r <= kRows && r < r0 + 8; ++r)
            for (int c = c0; c <= kCols && c < c0 + 30; ++c) frame.at(r, c) = fill;
          break;
        }
        case 2:
          writer.invalidate();
          term.fill(U'#');
          break;
        default:  // a few scattered cells
          for (int k = static_cast<int>(rng() % 6); k >= 0; --k)
            frame.cells[rng() % frame.cells.size()] = {static_cast<std::uint8_t>(rng()),
                                                       static_cast<std::uint8_t>(rng())};
      }
      Cursor cursor{rng() % 2 == 0, 1 + static_cast<int>(rng() % kRows),
                    1 + static_cast<int>(rng() % kCols)};
      term.apply(writer.present(frame, cursor));
      ASSERT_EQ(differences_from_frame(term, frame), "") << "step " << step;
      ASSERT_EQ(term.cursor_visible(), cursor.visible) << "step " << step;
      if (cursor.visible) {
        ASSERT_EQ(term.cursor_row(), cursor.row) << "step " << step;
        ASSERT_EQ(term.cursor_col(), cursor.col) << "step " << step;
      }
      ASSERT_TRUE(term.problems().empty()) << term.problems().front();
    }
  }
}

TEST(ScreenWriter, SendsOnlyTheCellsThatChanged) {
  ScreenWriter writer(ColourMode::kSixteen);
  std::mt19937 rng(3);
  Frame frame = random_frame(rng);
  GridEmulator first;
  first.apply(writer.present(frame, Cursor{}));
  EXPECT_EQ(writer.present(frame, Cursor{}), "");  // nothing changed, nothing sent

  frame.at(3, 5) = {'x', 0x1F};
  frame.at(3, 70) = {'y', 0x2E};
  frame.at(25, 80) = {'z', 0x07};
  GridEmulator blank;
  blank.fill(U'.');
  blank.apply(writer.present(frame, Cursor{}));
  int touched = 0;
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) touched += blank.cell(r, c).ch != U'.';
  EXPECT_EQ(touched, 3);
  EXPECT_EQ(blank.cell(3, 5).ch, U'x');
  EXPECT_EQ(blank.cell(3, 70).ch, U'y');
  EXPECT_EQ(blank.cell(25, 80).ch, U'z');
}

TEST(ScreenWriter, CursorMovesWithoutRedrawing) {
  ScreenWriter writer(ColourMode::kSixteen);
  Frame frame = every_character();
  writer.present(frame, Cursor{});
  GridEmulator term;
  term.fill(U'.');
  term.apply(writer.present(frame, Cursor{true, 12, 40}));
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_EQ(term.cursor_row(), 12);
  EXPECT_EQ(term.cursor_col(), 40);
  EXPECT_EQ(term.cell(1, 1).ch, U'.');
  term.apply(writer.present(frame, Cursor{false, 12, 40}));
  EXPECT_FALSE(term.cursor_visible());
  term.apply(writer.present(frame, Cursor{true, 26, 1}));  // off the display: not shown
  EXPECT_FALSE(term.cursor_visible());
}

TEST(ScreenWriter, LargerTerminalShowsTheDisplayTopLeftAndTheRestBlank) {
  ScreenWriter writer(ColourMode::kTrueColour);
  writer.resize(30, 100);
  GridEmulator term(30, 100);
  term.fill(U'#');
  Frame frame = every_character();
  frame.at(25, 80) = {'Z', 0x4E};
  term.apply(writer.present(frame, Cursor{}));
  EXPECT_EQ(differences_from_frame(term, frame), "");
  for (int r = 1; r <= 30; ++r) {
    for (int c = 1; c <= 100; ++c) {
      if (r <= kRows && c <= kCols) continue;
      ASSERT_EQ(term.cell(r, c), EmulatedCell{}) << r << "," << c;
    }
  }
}

TEST(ScreenWriter, SmallTerminalShowsWhatIsNeededUntilItGrows) {
  struct Case {
    int rows, cols;
  };
  for (Case size : {Case{20, 70}, Case{25, 79}, Case{10, 30}}) {
    ScreenWriter writer(ColourMode::kSixteen);
    Frame frame = every_character();
    GridEmulator before;
    before.apply(writer.present(frame, Cursor{true, 5, 5}));

    writer.resize(size.rows, size.cols);
    EXPECT_FALSE(writer.fits());
    GridEmulator small(size.rows, size.cols);
    small.fill(U'#');
    small.apply(writer.refresh());
    std::u32string shown;
    for (int r = 1; r <= size.rows; ++r) {
      std::u32string row = small.row_text(r);
      row.erase(row.find_last_not_of(U' ') + 1);
      if (!row.empty()) shown += (shown.empty() ? U"" : U" ") + row;
    }
    std::string message = too_small_message(size.rows, size.cols);
    EXPECT_EQ(shown, std::u32string(message.begin(), message.end())) << size.cols;
    EXPECT_FALSE(small.cursor_visible());
    EXPECT_TRUE(small.problems().empty()) << small.problems().front();

    Frame changed = frame;  // the program goes on drawing meanwhile
    changed.at(2, 2) = {'Q', 0x71};
    small.apply(writer.present(changed, Cursor{true, 7, 9}));
    EXPECT_TRUE(small.problems().empty()) << small.problems().front();

    writer.resize(kRows, kCols);
    GridEmulator grown;
    grown.fill(U'#');
    grown.apply(writer.refresh());
    EXPECT_EQ(differences_from_frame(grown, changed), "");
    EXPECT_TRUE(grown.cursor_visible());
    EXPECT_EQ(grown.cursor_row(), 7);
    EXPECT_EQ(grown.cursor_col(), 9);
  }
  EXPECT_EQ(too_small_message(20, 70),
            "Talveron needs a terminal of at least 80 x 25; this one is 70 x 20.");
}

TEST(ScreenWriter, ColourModeFromTheEnvironment) {
  EXPECT_EQ(colour_mode_from("truecolor"), ColourMode::kTrueColour);
  EXPECT_EQ(colour_mode_from("24bit"), ColourMode::kTrueColour);
  EXPECT_EQ(colour_mode_from("256color"), ColourMode::kSixteen);
  EXPECT_EQ(colour_mode_from(nullptr), ColourMode::kSixteen);
}

}  // namespace
}  // namespace talveron::terminal
