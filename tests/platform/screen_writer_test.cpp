// The screen writer, judged by what a terminal shows: its output is applied to GridEmulator and
// the grid is compared with the frame (characters back through code page 437, colours back to
// PC attributes).

#include "platform/terminal/screen_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

#include "expected_screen.h"
#include "frame_drawing.h"
#include "grid_emulator.h"
#include "platform/cp437.h"
#include "platform/display_layout.h"
#include "platform/scripted/terminal_view.h"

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

// Where the emulator's whole grid differs from what a terminal of its size shows of the frame and
// the key line (scripted/terminal_view.h), or "" when it shows that.
std::string differences_from_view(GridEmulator& term, const Frame& frame,
                                  const platform::KeyLine& key_line) {
  return screen_check::differences(
      screen_check::ExpectedScreen::whole(
          as_shown(scripted::terminal_view(frame, key_line, term.rows(), term.cols()))),
      screen_check::shown(term.view()));
}

// What the terminal must show of the frame and the key line, where the placement puts them; the
// cells around them are not named.
screen_check::ExpectedScreen in_place(const Frame& frame, const platform::KeyLine& key_line,
                                      const platform::Placement& where) {
  screen_check::ExpectedScreen expected = screen_check::ExpectedScreen::whole(as_shown(frame));
  if (where.shows_key_line()) {
    for (int col = 1; col <= kCols; ++col) {
      const platform::Cell& cell = key_line[static_cast<std::size_t>(col - 1)];
      std::string glyph;
      cp437::append_utf8(glyph, cell.ch == 0 ? U' ' : cp437::to_unicode(cell.ch));
      expected.text(platform::kKeyLineRow, col, glyph, cell.attr);
    }
  }
  return where.row_offset < 0 ? expected.shifted_up(-where.row_offset).moved(0, where.col_offset)
                              : expected.moved(where.row_offset, where.col_offset);
}

// A key line of this text in white on black, the rest blank.
platform::KeyLine key_line_of(std::string_view text) {
  platform::KeyLine line{};
  for (std::size_t k = 0; k < text.size() && k < line.size(); ++k)
    line[k] = {static_cast<std::uint8_t>(text[k]), 0x0F};
  return line;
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

// A larger terminal shows the display centred with the key line on the row under it, the rest
// blank; one of 25 rows leaves the key line out, one of 24 rows display row 1 too. The table says
// where the display's first cell and the key line lie on the terminal.
TEST(ScreenWriter, LargerTerminalShowsTheDisplayCentredWithTheKeyLineUnderIt) {
  struct Case {
    int rows, cols;
    int top, left;  // the terminal's row and column of the display's first row shown, column 1
    int key_line;   // the terminal's row of the key line, 0 when it is not shown
  };
  const Case cases[] = {{26, 80, 1, 1, 26},   {27, 81, 1, 1, 26},   {30, 100, 3, 11, 28},
                        {40, 100, 8, 11, 33}, {25, 100, 1, 11, 0},  {24, 100, 1, 11, 0},
                        {25, 80, 1, 1, 0},    {60, 200, 18, 61, 43}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
    ScreenWriter writer(ColourMode::kTrueColour);
    writer.resize(c.rows, c.cols);
    GridEmulator term(c.rows, c.cols);
    term.fill(U'#');
    Frame frame = every_character();
    frame.at(1, 1) = {'A', 0x1E};
    frame.at(2, 1) = {'B', 0x1E};
    frame.at(25, 80) = {'Z', 0x4E};
    platform::KeyLine key_line = key_line_of("Ins Add  F1 Help");
    key_line[79] = {'K', 0x1E};
    writer.set_key_line(key_line);
    term.apply(writer.present(frame, Cursor{true, 12, 40}));

    EXPECT_EQ(differences_from_view(term, frame, key_line), "");
    const platform::Placement where = writer.placement();
    EXPECT_EQ(where.first_row + where.row_offset, c.top);
    EXPECT_EQ(1 + where.col_offset, c.left);
    EXPECT_EQ(where.shows_key_line() ? platform::kKeyLineRow + where.row_offset : 0, c.key_line);
    EXPECT_EQ(term.cell(c.top, c.left).ch, where.first_row == 1 ? U'A' : U'B');
    if (c.key_line != 0) {
      EXPECT_EQ(term.cell(c.key_line, c.left + 79).ch, U'K');
    }
    EXPECT_EQ(term.cursor_row(), 12 + where.row_offset);
    EXPECT_EQ(term.cursor_col(), 40 + where.col_offset);
    EXPECT_TRUE(term.problems().empty()) << term.problems().front();
  }
}

TEST(ScreenWriter, SmallTerminalShowsWhatIsNeededUntilItGrows) {
  struct Case {
    int rows, cols;
  };
  for (Case size : {Case{20, 70}, Case{25, 79}, Case{10, 30}, Case{24, 79}, Case{23, 80}}) {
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
    std::string message =
        too_small_message(size.rows, size.cols) + " " + std::string(kTooSmallKeys);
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
            "Talveron needs a terminal of at least 80 x 24; this one is 70 x 20.");
  EXPECT_EQ(kTooSmallKeys, "Ctrl+C or Ctrl+Q ends Talveron.");
}

// --- Line moves ----------------------------------------------------------------------------

using frame_drawing::box;
using frame_drawing::text;

// A busy screen like the main menu: row 1 free, a double frame around shade characters, a title
// box and a menu box with their shadows.
Frame menu_screen() {
  Frame f;
  box(f, 2, 1, 24, 80, 0x0E);
  for (int r = 3; r < 25; ++r)
    for (int c = 2; c < 80; ++c) f.at(r, c) = {0xB2, 0x07};
  box(f, 4, 24, 5, 34, 0x1F);
  text(f, 5, 37, "Talveron", 0x1F);
  box(f, 12, 26, 5, 32, 0x1E);
  text(f, 14, 33, "Locate by City Name", 0x1E);
  for (int r = 5; r <= 8; ++r) f.at(r, 58) = {0xB0, 0x07};
  for (int c = 25; c <= 58; ++c) f.at(9, c) = {0xB0, 0x07};
  for (int r = 13; r <= 16; ++r) f.at(r, 58) = {0xB0, 0x07};
  for (int c = 27; c <= 58; ++c) f.at(17, c) = {0xB0, 0x07};
  return f;
}

// A list window over it as the browse lists show one: 20 x 33 at row 3 column 25 in yellow on
// black, a heading and dividers, its list rows 6 to 17 in columns 26 to 56 holding entries
// first to first + 11 (the fields in white), the bar on bar_row.
constexpr int kListTop = 6;
constexpr int kListLeft = 26;
constexpr int kListRows = 12;
constexpr int kListCols = 31;

constexpr const char* kEntries[] = {
    "ABBEVILLE           AL36310", "BAKERSFIELD         CA93301", "CHEYENNE            WY82001",
    "DULUTH              MN55802", "EUGENE              OR97401", "FLAGSTAFF           AZ86001",
    "GALVESTON           TX77550", "HONOLULU            HI96813", "IOWA CITY           IA52240",
    "JUNEAU              AK99801", "KALAMAZOO           MI49007", "LARAMIE             WY82070",
    "MONTPELIER          VT05602", "NASHUA              NH03060", "OGDEN               UT84401",
    "PUEBLO              CO81003",
};

Frame list_screen(int first, int bar_row) {
  Frame f = menu_screen();
  box(f, 3, 25, 20, 33, 0x0E);
  for (int r : {5, 18}) {
    f.at(r, 25) = {0xCC, 0x0E};
    for (int c = 26; c <= 56; ++c) f.at(r, c) = {0xCD, 0x0E};
    f.at(r, 57) = {0xB9, 0x0E};
  }
  text(f, 4, 27, "City                 St  ZIP", 0x0E);
  text(f, 19, 27, "Type in part of city name and", 0x0E);
  text(f, 20, 28, "use arrow keys to find city", 0x0E);
  text(f, 21, 27, "Locate:", 0x0E);
  text(f, 21, 35, std::string(20, ' '), 0x0A);
  for (int k = 0; k < kListRows; ++k) {
    const int row = kListTop + k;
    const std::string entry = kEntries[first - 1 + k];
    text(f, row, 27, entry.substr(0, 20), 0x0F);
    text(f, row, 48, entry.substr(20, 2), 0x0F);
    text(f, row, 51, entry.substr(22, 5), 0x0F);
    if (row == bar_row)
      for (int c = kListLeft; c < kListLeft + kListCols; ++c) f.at(row, c).attr = 0x70;
  }
  return f;
}

// Every row of the display a different line of text: moving any of them shows.
Frame lines_screen(int first) {
  Frame f;
  for (int r = 1; r <= kRows; ++r) {
    const int line = first + r - 1;
    text(f, r, 1, std::string(80, '\xB2'), static_cast<std::uint8_t>(0x10 + line % 7));
    text(
        f, r, 3,
        "LINE " + std::to_string(line) + " " + std::string(static_cast<std::size_t>(line % 9), '*'),
        0x4E);
  }
  return f;
}

struct Hint {
  int row, col, rows, cols, count;
};
constexpr Hint kListUp{kListTop, kListLeft, kListRows, kListCols, 1};
constexpr Hint kListDown{kListTop, kListLeft, kListRows, kListCols, -1};

struct LineMoveCase {
  const char* what;
  Frame before;
  std::vector<Hint> hints;  // given between the two frames
  Frame after;
  Cursor cursor;
  bool resize = false;  // a resize after the hints
  int rows = kRows;     // the terminal's size
  int cols = kCols;
};

// Whatever the hints say, right, wrong or several, the terminal shows the next frame exactly,
// with the key line where there is room for it; its scroll region is the whole screen again, the
// rows above and below the display and the key line keep what they held and the columns beside
// them stay blank.
TEST(ScreenWriter, ScrollHintsRightOrWrongTheTerminalShowsTheFrame) {
  Frame nothing_moved = list_screen(1, 17);
  nothing_moved.at(12, 40) = {'*', 0x4F};
  Frame bottom_moved_down = lines_screen(5);  // rows 20 to 25 down by two, two new rows drawn
  for (int r = kRows; r >= 22; --r)
    for (int c = 1; c <= kCols; ++c) bottom_moved_down.at(r, c) = bottom_moved_down.at(r - 2, c);
  text(bottom_moved_down, 20, 1, std::string(80, 'N'), 0x0A);
  text(bottom_moved_down, 21, 1, std::string(80, 'M'), 0x0B);
  const LineMoveCase cases[] = {
      {"list moved up a line",
       list_screen(1, 17),
       {kListUp},
       list_screen(2, 17),
       Cursor{true, 21, 35}},
      {"list moved down a line",
       list_screen(2, 6),
       {kListDown},
       list_screen(1, 6),
       Cursor{true, 21, 35}},
      {"list moved up two lines in two hints",
       list_screen(1, 17),
       {kListUp, kListUp},
       list_screen(3, 17),
       Cursor{true, 21, 35}},
      {"list moved up and back down",
       list_screen(2, 10),
       {kListUp, kListDown},
       list_screen(2, 10),
       Cursor{false}},
      {"hint of the wrong way",
       list_screen(1, 17),
       {kListDown},
       list_screen(2, 17),
       Cursor{true, 21, 35}},
      {"hint a row too high",
       list_screen(1, 17),
       {{kListTop - 1, kListLeft, kListRows + 1, kListCols, 1}},
       list_screen(2, 17),
       Cursor{}},
      {"hint but nothing moved", list_screen(1, 17), {kListUp}, nothing_moved, Cursor{true, 1, 1}},
      {"hint moving every line out",
       list_screen(1, 17),
       {{kListTop, kListLeft, kListRows, kListCols, kListRows}},
       list_screen(5, 17),
       Cursor{}},
      {"hint then a resize",
       list_screen(1, 17),
       {kListUp},
       list_screen(2, 17),
       Cursor{true, 21, 35},
       true},
      {"list moved up in a larger terminal",
       list_screen(1, 17),
       {kListUp},
       list_screen(2, 17),
       Cursor{true, 21, 35},
       false,
       30,
       100},
      {"whole display moved up in a larger terminal",
       lines_screen(1),
       {{1, 1, 25, 80, 1}},
       lines_screen(2),
       Cursor{true, 25, 80},
       false,
       30,
       100},
      {"bottom rows moved down in a larger terminal",
       lines_screen(5),
       {{20, 1, 6, 80, -2}},
       bottom_moved_down,
       Cursor{},
       false,
       30,
       100},
      {"list moved down in a terminal one row larger",
       list_screen(2, 6),
       {kListDown},
       list_screen(1, 6),
       Cursor{true, 21, 35},
       false,
       26,
       80},
      {"whole display moved up in a wider terminal of 25 rows",
       lines_screen(1),
       {{1, 1, 25, 80, 1}},
       lines_screen(2),
       Cursor{true, 25, 80},
       false,
       25,
       91},
  };
  for (ColourMode mode : kModes) {
    for (const LineMoveCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (mode == ColourMode::kSixteen ? ", 16 colours" : ""));
      ScreenWriter writer(mode);
      writer.resize(c.rows, c.cols);
      const platform::Placement where = writer.placement();
      const platform::KeyLine key_line = key_line_of("Ins Add  Enter Change  Esc Back");
      writer.set_key_line(key_line);
      GridEmulator term(c.rows, c.cols);
      term.apply(writer.present(c.before, Cursor{true, 2, 2}));
      // The terminal's rows above and below the display and the key line, in the colours drawn
      // with, which stay.
      const int top = where.first_row + where.row_offset;
      const int bottom = where.last_row + where.row_offset;
      for (int r = 1; r <= c.rows; ++r) {
        if (r < top || r > bottom) term.apply("\x1b[" + std::to_string(r) + ";5Hkeep");
      }
      for (const Hint& h : c.hints) writer.scrolled(h.row, h.col, h.rows, h.cols, h.count);
      if (c.resize) writer.resize(c.rows, c.cols);
      term.apply(writer.present(c.after, c.cursor));

      EXPECT_EQ(screen_check::differences(in_place(c.after, key_line, where),
                                          screen_check::shown(term.view())),
                "");
      ASSERT_TRUE(term.problems().empty()) << term.problems().front();
      EXPECT_EQ(term.region_top(), 1);
      EXPECT_EQ(term.region_bottom(), c.rows);
      EXPECT_EQ(term.cursor_visible(), c.cursor.visible);
      if (c.cursor.visible) {
        EXPECT_EQ(term.cursor_row(), c.cursor.row + where.row_offset);
        EXPECT_EQ(term.cursor_col(), c.cursor.col + where.col_offset);
      }
      for (int r = 1; r <= c.rows; ++r) {
        if (r < top || r > bottom) {
          EXPECT_EQ(term.row_text(r).substr(4, 4), U"keep") << "row " << r;
          continue;
        }
        for (int col = 1; col <= c.cols; ++col) {
          if (col > where.col_offset && col <= where.col_offset + kCols) continue;
          ASSERT_EQ(term.cell(r, col), EmulatedCell{}) << r << "," << col;
        }
      }
    }
  }
}

// The bytes that take the terminal from before to after, given the hints between them; checks
// that the terminal shows after.
std::size_t bytes_to(ColourMode mode, const Frame& before, const std::vector<Hint>& hints,
                     const Frame& after) {
  ScreenWriter writer(mode);
  GridEmulator term;
  const Cursor cursor{true, 21, 35};
  term.apply(writer.present(menu_screen(), Cursor{}));
  term.apply(writer.present(before, cursor));
  for (const Hint& h : hints) writer.scrolled(h.row, h.col, h.rows, h.cols, h.count);
  const std::string moved = writer.present(after, cursor);
  term.apply(moved);
  EXPECT_EQ(differences_from_frame(term, after), "");
  return moved.size();
}

// A list moving a line sends under a quarter of what drawing its window over the menu sends.
// Hints never make the writer send more than it would without them, and two between frames are
// followed as one move.
TEST(ScreenWriter, ListMoveByALineSendsUnderAQuarterOfTheWindow) {
  for (ColourMode mode : kModes) {
    SCOPED_TRACE(mode == ColourMode::kSixteen ? "16 colours" : "24-bit colours");
    const std::size_t window = bytes_to(mode, menu_screen(), {}, list_screen(1, 17));
    const std::size_t moved = bytes_to(mode, list_screen(1, 17), {kListUp}, list_screen(2, 17));
    EXPECT_LT(moved * 4, window) << moved << " bytes for the move, " << window << " for the window";

    EXPECT_LE(bytes_to(mode, list_screen(1, 17), {kListUp, kListUp}, list_screen(3, 17)),
              bytes_to(mode, list_screen(1, 17), {}, list_screen(3, 17)));
    const Hint display_up{1, 1, kRows, kCols, 1};
    EXPECT_LT(bytes_to(mode, lines_screen(1), {display_up, display_up}, lines_screen(3)),
              bytes_to(mode, lines_screen(1), {}, lines_screen(3)) / 4);
  }
}

// --- 80 x 24: display rows 2 to 25 on the terminal's rows 1 to 24 ----------------------------

// The frame as a terminal of 24 rows shows it: its rows 2 to 25 moved up a row, the 25th row of
// the result blank (GridEmulator::frame() reads cells of a 24-row grid so).
Frame seen_in_24_rows(const Frame& frame) {
  Frame seen;
  for (int r = 1; r < kRows; ++r)
    for (int c = 1; c <= kCols; ++c) seen.at(r, c) = frame.at(r + 1, c);
  return seen;
}

// Random frames, cursors and scroll hints (of any rows, row 1 included) in a terminal of 24
// rows: after each step it shows the last frame's rows 2 to 25, and the cursor one row up, or
// hidden on row 1; its scroll region is the whole terminal again.
TEST(ScreenWriter, TwentyFourRowsShowDisplayRowsTwoToTwentyFive) {
  for (ColourMode mode : kModes) {
    std::mt19937 rng(mode == ColourMode::kSixteen ? 4 : 5);
    ScreenWriter writer(mode);
    writer.resize(24, kCols);
    EXPECT_TRUE(writer.fits());
    EXPECT_EQ(writer.first_row(), 2);
    GridEmulator term(24, kCols);
    term.fill(U'#');
    int first = 1;
    Frame frame = lines_screen(first);
    for (int step = 0; step < 200; ++step) {
      switch (rng() % 6) {
        case 0:
          frame = random_frame(rng);
          break;
        case 1: {  // the whole display a line up or down, told so
          const int by = first > 1 && rng() % 2 == 0 ? -1 : 1;
          first += by;
          frame = lines_screen(first);
          writer.scrolled(1, 1, kRows, kCols, by);
          break;
        }
        case 2: {  // a band of rows from the top a few lines, told so or told wrongly
          const int rows = 2 + static_cast<int>(rng() % 10);
          const int by = static_cast<int>(rng() % 5) - 2;
          writer.scrolled(1, 1, rows, kCols, by);
          for (int k = static_cast<int>(rng() % 4); k >= 0; --k)
            frame.cells[rng() % frame.cells.size()] = {static_cast<std::uint8_t>(rng()), 0x1E};
          break;
        }
        case 3:
          writer.invalidate();
          term.fill(U'#');
          break;
        default:
          frame.at(1 + static_cast<int>(rng() % kRows), 1 + static_cast<int>(rng() % kCols)) = {
              static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
      }
      const Cursor cursor{rng() % 2 == 0, 1 + static_cast<int>(rng() % kRows),
                          1 + static_cast<int>(rng() % kCols)};
      term.apply(writer.present(frame, cursor));
      ASSERT_EQ(differences_from_frame(term, seen_in_24_rows(frame)), "") << "step " << step;
      ASSERT_EQ(term.cursor_visible(), cursor.visible && cursor.row > 1) << "step " << step;
      if (term.cursor_visible()) {
        ASSERT_EQ(term.cursor_row(), cursor.row - 1) << "step " << step;
        ASSERT_EQ(term.cursor_col(), cursor.col) << "step " << step;
      }
      ASSERT_EQ(term.region_top(), 1);
      ASSERT_EQ(term.region_bottom(), 24);
      ASSERT_TRUE(term.problems().empty()) << term.problems().front();
    }
  }
}

// A list moving a line in 24 rows is followed by moving the terminal's lines, as in 25.
TEST(ScreenWriter, ListMoveIn24RowsSendsUnderAQuarterOfTheWindow) {
  ScreenWriter writer(ColourMode::kSixteen);
  writer.resize(24, kCols);
  GridEmulator term(24, kCols);
  const Cursor cursor{true, 21, 35};
  term.apply(writer.present(menu_screen(), Cursor{}));
  const std::string window = writer.present(list_screen(1, 17), cursor);
  term.apply(window);
  writer.scrolled(kListUp.row, kListUp.col, kListUp.rows, kListUp.cols, kListUp.count);
  const std::string moved = writer.present(list_screen(2, 17), cursor);
  EXPECT_LT(moved.size() * 4, window.size()) << moved.size() << " bytes for the move";
  term.apply(moved);
  EXPECT_EQ(differences_from_frame(term, seen_in_24_rows(list_screen(2, 17))), "");
  EXPECT_EQ(term.cursor_row(), 20);
  EXPECT_TRUE(term.problems().empty()) << term.problems().front();
}

// Growing to 25 rows or shrinking to 24 redraws at once in the other view.
TEST(ScreenWriter, ResizeBetween25And24RowsRedrawsInTheOtherView) {
  ScreenWriter writer(ColourMode::kSixteen);
  Frame frame = every_character();
  frame.at(1, 70) = {'7', 0x0E};  // like the free-memory figure
  frame.at(kRows, kCols) = {'Z', 0x4E};
  const Cursor cursor{true, 12, 40};
  GridEmulator tall;
  tall.apply(writer.present(frame, cursor));

  writer.resize(24, kCols);
  GridEmulator short_term(24, kCols);
  short_term.fill(U'#');
  short_term.apply(writer.refresh());
  EXPECT_EQ(differences_from_frame(short_term, seen_in_24_rows(frame)), "");
  EXPECT_EQ(short_term.cursor_row(), 11);
  EXPECT_EQ(short_term.cursor_col(), 40);
  EXPECT_TRUE(short_term.cursor_visible());

  writer.resize(kRows, kCols);
  tall.fill(U'#');
  tall.apply(writer.refresh());
  EXPECT_EQ(differences_from_frame(tall, frame), "");
  EXPECT_EQ(tall.cursor_row(), 12);
  EXPECT_TRUE(tall.problems().empty()) << tall.problems().front();
  EXPECT_TRUE(short_term.problems().empty()) << short_term.problems().front();
}

// --- Larger terminals: the display centred, the key line under it -------------------------

// Random frames, key lines, cursors and scroll hints in terminals larger than the display: after
// each step the terminal shows exactly what a terminal of its size shows of the last frame and
// key line (scripted/terminal_view.h), the cursor in its place among them.
TEST(ScreenWriter, InAnyLargerTerminalItShowsTheFrameAndTheKeyLineInPlace) {
  struct Size {
    int rows, cols;
  };
  for (ColourMode mode : kModes) {
    for (Size size : {Size{26, 80}, Size{40, 100}, Size{31, 83}, Size{25, 90}, Size{24, 81}}) {
      SCOPED_TRACE(std::to_string(size.cols) + " x " + std::to_string(size.rows));
      std::mt19937 rng(static_cast<unsigned>(size.rows * 1000 + size.cols));
      ScreenWriter writer(mode);
      writer.resize(size.rows, size.cols);
      const platform::Placement where = writer.placement();
      GridEmulator term(size.rows, size.cols);
      term.fill(U'#');
      Frame frame = list_screen(1, 6);
      platform::KeyLine key_line = key_line_of("Ins Add  Enter Change  Del Delete  Esc Back");
      for (int step = 0; step < 150; ++step) {
        switch (rng() % 7) {
          case 0:
            frame = random_frame(rng);
            break;
          case 1: {  // the list a line up or down, told so
            const int first = 1 + static_cast<int>(rng() % 4);
            writer.scrolled(kListTop, kListLeft, kListRows, kListCols, rng() % 2 ? 1 : -1);
            frame = list_screen(first, kListTop + static_cast<int>(rng() % kListRows));
            break;
          }
          case 2:
            key_line = key_line_of(rng() % 2 ? "Enter Next  Up Back  Ctrl+S Save  Esc Cancel"
                                             : "Esc End Talveron");
            writer.set_key_line(key_line);
            break;
          case 3:
            key_line[rng() % key_line.size()] = {static_cast<std::uint8_t>(rng()),
                                                 static_cast<std::uint8_t>(rng())};
            writer.set_key_line(key_line);
            break;
          case 4:
            writer.invalidate();
            term.fill(U'#');
            break;
          default:
            frame.cells[rng() % frame.cells.size()] = {static_cast<std::uint8_t>(rng()),
                                                       static_cast<std::uint8_t>(rng())};
        }
        const Cursor cursor{rng() % 2 == 0, 1 + static_cast<int>(rng() % kRows),
                            1 + static_cast<int>(rng() % kCols)};
        term.apply(writer.present(frame, cursor));
        ASSERT_EQ(differences_from_view(term, frame, key_line), "") << "step " << step;
        const bool shown = cursor.visible && cursor.row >= where.first_row;
        ASSERT_EQ(term.cursor_visible(), shown) << "step " << step;
        if (shown) {
          ASSERT_EQ(term.cursor_row(), cursor.row + where.row_offset) << "step " << step;
          ASSERT_EQ(term.cursor_col(), cursor.col + where.col_offset) << "step " << step;
        }
        ASSERT_EQ(term.region_bottom(), size.rows);
        ASSERT_TRUE(term.problems().empty()) << term.problems().front();
      }
    }
  }
}

// The key line costs only the cells of it that change: a frame with the same key line sends none
// of it, a key line that changes in one cell sends that cell, and a list's move under a key line
// sends what it sends without one.
TEST(ScreenWriter, TheKeyLineCostsOnlyItsCellsThatChange) {
  ScreenWriter writer(ColourMode::kSixteen);
  writer.resize(26, kCols);
  platform::KeyLine key_line = key_line_of("Ins Add  Enter Change  Del Delete  Esc Back  F1 Help");
  writer.set_key_line(key_line);
  Frame frame = list_screen(1, 17);
  GridEmulator term(26, kCols);
  term.apply(writer.present(frame, Cursor{}));
  EXPECT_EQ(writer.present(frame, Cursor{}), "");
  writer.set_key_line(key_line);
  EXPECT_EQ(writer.present(frame, Cursor{}), "") << "the same key line again";

  key_line[50] = {'Z', 0x0F};
  writer.set_key_line(key_line);
  GridEmulator blank(26, kCols);
  blank.fill(U'.');
  const std::string one_cell = writer.present(frame, Cursor{});
  blank.apply(one_cell);
  int touched = 0;
  for (int r = 1; r <= 26; ++r)
    for (int c = 1; c <= kCols; ++c) touched += blank.cell(r, c).ch != U'.';
  EXPECT_EQ(touched, 1);
  EXPECT_EQ(blank.cell(26, 51).ch, U'Z');
  EXPECT_LT(one_cell.size(), 40u) << one_cell.size() << " bytes for one cell of the key line";

  const auto list_move = [&](int rows) {
    ScreenWriter list_writer(ColourMode::kSixteen);
    list_writer.resize(rows, kCols);
    list_writer.set_key_line(key_line);
    list_writer.present(list_screen(1, 17), Cursor{true, 21, 35});
    list_writer.scrolled(kListUp.row, kListUp.col, kListUp.rows, kListUp.cols, kListUp.count);
    return list_writer.present(list_screen(2, 17), Cursor{true, 21, 35}).size();
  };
  EXPECT_EQ(list_move(26), list_move(25));
}

// The key line goes out in the terminal's look, as the display does: without colour its white
// key names bold and the rest plain, in ASCII only its glyphs as their stand-ins.
TEST(ScreenWriter, TheKeyLineFollowsNoColourAndAsciiOnly) {
  platform::KeyLine key_line = key_line_of("F1");
  key_line[2] = {' ', 0x07};
  key_line[3] = {'H', 0x07};
  key_line[4] = {0xCD, 0x07};  // a double line
  {
    ScreenWriter writer(ColourMode::kNone);
    writer.resize(26, kCols);
    writer.set_key_line(key_line);
    GridEmulator term(26, kCols);
    term.apply(writer.present(list_screen(1, 17), Cursor{}));
    EXPECT_TRUE(term.cell(26, 1).bold);
    EXPECT_TRUE(term.cell(26, 2).bold);
    EXPECT_FALSE(term.cell(26, 4).bold);
    EXPECT_EQ(term.cell(26, 4).fg, EmulatedColour{});
    EXPECT_EQ(term.cell(26, 5).ch, U'═');
    EXPECT_TRUE(term.problems().empty()) << term.problems().front();
  }
  {
    ScreenWriter writer(ColourMode::kSixteen, Charset::kAscii);
    writer.resize(26, kCols);
    writer.set_key_line(key_line);
    GridEmulator term(26, kCols);
    const std::string out = writer.present(list_screen(1, 17), Cursor{});
    for (unsigned char byte : out) ASSERT_LT(byte, 0x80);
    term.apply(out);
    EXPECT_EQ(term.cell(26, 1).ch, U'F');
    EXPECT_EQ(term.cell(26, 5).ch, static_cast<char32_t>(cp437::to_ascii(0xCD)));
  }
}

// --- Without colour, and ASCII only --------------------------------------------------------

// Without colour no cell has a colour or blinks; a cell's attribute shows only as bold or
// reverse video, the way the screens' highlights need it.
TEST(ScreenWriter, WithoutColourHighlightsShowAsReverseOrBold) {
  struct Case {
    const char* what;
    std::uint8_t attr;
    bool bold;
    bool reverse;
  };
  const Case cases[] = {
      {"a list's bar, the entry field being edited", 0x70, false, true},
      {"the state picker's bar", 0x30, false, true},
      {"a bar over blue text", 0x71, false, true},
      {"the menu's highlighted item", 0x0F, true, false},
      {"a menu item", 0x1E, false, false},
      {"a list window's frame", 0x0E, false, false},
      {"the locate field", 0x0A, false, false},
      {"shades", 0x07, false, false},
      {"the stop window's text", 0x4F, true, false},
      {"the stop window's title", 0x4E, false, false},
      {"blinking yellow", 0x8E, false, false},
      {"blinking on light grey", 0xF0, false, true},
  };
  ScreenWriter writer(ColourMode::kNone);
  GridEmulator term;
  Frame frame = list_screen(1, 17);
  for (std::size_t k = 0; k < std::size(cases); ++k)
    frame.at(24, 1 + static_cast<int>(k)) = {'x', cases[k].attr};
  term.apply(writer.present(frame, Cursor{true, 21, 35}));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].what);
    const EmulatedCell& cell = term.cell(24, 1 + static_cast<int>(k));
    EXPECT_EQ(cell.bold, cases[k].bold);
    EXPECT_EQ(cell.reverse, cases[k].reverse);
  }
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const EmulatedCell& cell = term.cell(r, c);
      ASSERT_EQ(cell.fg, EmulatedColour{}) << r << "," << c;
      ASSERT_EQ(cell.bg, EmulatedColour{}) << r << "," << c;
      ASSERT_FALSE(cell.blink) << r << "," << c;
      ASSERT_EQ(cell.ch, cp437::to_unicode(frame.at(r, c).ch)) << r << "," << c;
    }
  }
  EXPECT_TRUE(term.cell(17, 30).reverse) << "the bar";
  EXPECT_TRUE(term.cell(16, 30).bold) << "a list row";
  EXPECT_FALSE(term.cell(16, 30).reverse) << "a list row";
  EXPECT_TRUE(term.problems().empty()) << term.problems().front();
}

// ASCII only: whatever the frames hold, no byte above 127 is written, each cell shows its
// ASCII stand-in, and the colours are as always; with and without colour.
TEST(ScreenWriter, AsciiOnlyWritesNoByteAbove127) {
  for (ColourMode mode : {ColourMode::kSixteen, ColourMode::kTrueColour, ColourMode::kNone}) {
    std::mt19937 rng(6);
    ScreenWriter writer(mode, Charset::kAscii);
    GridEmulator term;
    Frame frame = every_character();
    for (int step = 0; step < 50; ++step) {
      if (step > 0) {
        frame = random_frame(rng);
        if (step % 3 == 0) writer.scrolled(6, 26, 12, 31, 1);
      }
      const std::string out = writer.present(frame, Cursor{true, 3, 3});
      for (unsigned char byte : out) ASSERT_LT(byte, 0x80) << "step " << step;
      term.apply(out);
      for (int r = 1; r <= kRows; ++r) {
        for (int c = 1; c <= kCols; ++c) {
          ASSERT_EQ(term.cell(r, c).ch, static_cast<char32_t>(cp437::to_ascii(frame.at(r, c).ch)))
              << "step " << step << " at " << r << "," << c;
        }
      }
      if (mode != ColourMode::kNone) {  // the colours: the frame with its glyphs in ASCII
        Frame ascii = frame;
        for (platform::Cell& cell : ascii.cells)
          cell.ch = static_cast<std::uint8_t>(cp437::to_ascii(cell.ch));
        ASSERT_EQ(differences_from_frame(term, ascii), "") << "step " << step;
      }
      ASSERT_TRUE(term.problems().empty()) << term.problems().front();
    }
  }
}

}  // namespace
}  // namespace talveron::terminal
