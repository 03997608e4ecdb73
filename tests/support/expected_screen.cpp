/*
 * Turns frames and terminal views into grids of UTF-8 glyphs and attributes, and compares such a
 * grid with a sparse map of expected cells. Both sides get their glyphs through the same code page
 * 437 conversion, so equal characters are equal strings. The building methods write into the map
 * and return the object for chaining, so their order matters where they touch the same cell. The
 * comparison then walks the map in reading order and builds a text report, which is empty when
 * nothing differs.
 */
#include "expected_screen.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/cp437.h"

namespace talveron::screen_check {
namespace {

// Limits how many differing rows a report prints in full.
constexpr int kRowsPrinted = 3;

std::string hex(std::uint8_t value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", value);
  return buf;
}

std::string glyph_of(std::uint8_t ch) {
  std::string out;
  cp437::append_utf8(out, cp437::to_unicode(ch));
  return out;
}

// The glyph as the code page shows it, so that a text written with another form of the same
// character (an alias) expects what the display can show; other glyphs stay as written.
std::string canonical(const std::string& glyph) {
  // Decoding moves pos past the first character. Only a glyph used up entirely by it is replaced;
  // one with more bytes behind it, or with no code page byte, is returned unchanged.
  std::size_t pos = 0;
  const std::optional<char32_t> ch = cp437::decode_utf8(glyph, pos);
  const std::optional<std::uint8_t> byte = ch ? cp437::from_unicode(*ch) : std::nullopt;
  return byte && pos == glyph.size() ? glyph_of(*byte) : glyph;
}

// A glyph for a report line: quoted, the NUL character named.
std::string quoted(const std::string& glyph) {
  // The one-character string is built by count because a "\0" literal would convert to an empty
  // string.
  return glyph == std::string(1, '\0') ? std::string("NUL") : "'" + glyph + "'";
}

std::string cursor_text(const platform::Cursor& cursor) {
  if (!cursor.visible) return "hidden";
  return "at row " + std::to_string(cursor.row) + " col " + std::to_string(cursor.col);
}

// A row's glyphs for a report, a 0x00 cell (U+0000) as a blank.
std::string printable_row(const ShownScreen& screen, int row) {
  std::string out;
  for (int c = 1; c <= screen.cols(); ++c) {
    const std::string& g = screen.at(row, c).glyph;
    out += g == std::string(1, '\0') ? std::string(" ") : g;
  }
  return out;
}

}  // namespace

ShownScreen shown(const platform::Frame& frame) {
  ShownScreen screen(platform::kRows, platform::kCols);
  for (int r = 1; r <= platform::kRows; ++r) {
    for (int c = 1; c <= platform::kCols; ++c) {
      e2e::ScreenCell& cell = screen.at(r, c);
      cell.glyph = glyph_of(frame.at(r, c).ch);
      cell.attr = frame.at(r, c).attr;
    }
  }
  return screen;
}

ShownScreen shown(const platform::Frame& frame, const platform::Cursor& cursor) {
  ShownScreen screen = shown(frame);
  screen.cursor = cursor;
  return screen;
}

// The grid takes the view's size, which need not be the display's 25 by 80.
ShownScreen shown(const scripted::TerminalView& view) {
  ShownScreen screen(view.rows, view.cols);
  for (int r = 1; r <= view.rows; ++r) {
    for (int c = 1; c <= view.cols; ++c) {
      e2e::ScreenCell& cell = screen.at(r, c);
      cell.glyph = glyph_of(view.at(r, c).ch);
      cell.attr = view.at(r, c).attr;
    }
  }
  return screen;
}

// The column moves once per glyph, not per byte: "╔═" is six bytes but fills two cells. Only the
// glyph is set, so an attribute stated earlier for the cell stays.
ExpectedScreen& ExpectedScreen::text(int row, int col, std::string_view utf8) {
  for (const std::string& glyph : e2e::utf8_glyphs(utf8))
    cells_[{row, col++}].glyph = canonical(glyph);
  return *this;
}

ExpectedScreen& ExpectedScreen::text(int row, int col, std::string_view utf8,
                                     std::uint8_t attribute) {
  for (const std::string& glyph : e2e::utf8_glyphs(utf8)) {
    Cell& cell = cells_[{row, col++}];
    cell.glyph = canonical(glyph);
    cell.attr = attribute;
  }
  return *this;
}

ExpectedScreen& ExpectedScreen::rows(int row, int col, const std::vector<std::string>& utf8_rows) {
  for (const std::string& text_row : utf8_rows) text(row++, col, text_row);
  return *this;
}

// Indexing creates the cells not yet named, and those have no glyph to check. For example, (10,
// 16, 7, 50) covers rows 10 to 16 and columns 16 to 65.
ExpectedScreen& ExpectedScreen::attributes(int row, int col, int rows, int cols,
                                           std::uint8_t attribute) {
  for (int r = row; r < row + rows; ++r) {
    for (int c = col; c < col + cols; ++c) cells_[{r, c}].attr = attribute;
  }
  return *this;
}

ExpectedScreen& ExpectedScreen::any_attributes(int row, int col, int rows, int cols) {
  for (int r = row; r < row + rows; ++r) {
    for (int c = col; c < col + cols; ++c) {
      // Looked up with find because indexing would add cells that expect nothing, and
      // differences() would still report those lying past the screen edge.
      auto cell = cells_.find({r, c});
      if (cell != cells_.end()) cell->second.attr.reset();
    }
  }
  return *this;
}

ExpectedScreen& ExpectedScreen::cursor(const platform::Cursor& cursor) {
  cursor_ = cursor;
  return *this;
}

// With rows = 1, row 2 becomes row 1 and the old row 1 is dropped. A cursor on row 1 would land on
// row 0, so it becomes a hidden one.
ExpectedScreen ExpectedScreen::shifted_up(int rows) const {
  ExpectedScreen shifted;
  for (const auto& [at, cell] : cells_) {
    if (at.first > rows) shifted.cells_[{at.first - rows, at.second}] = cell;
  }
  if (cursor_) {
    platform::Cursor cursor = *cursor_;
    cursor.row -= rows;
    if (cursor.row < 1) cursor = platform::Cursor{false, 1, 1};
    shifted.cursor_ = cursor;
  }
  return shifted;
}

// Nothing is clipped here; a cell moved beyond the actual screen is reported by differences().
ExpectedScreen ExpectedScreen::moved(int rows, int cols) const {
  ExpectedScreen moved;
  for (const auto& [at, cell] : cells_) moved.cells_[{at.first + rows, at.second + cols}] = cell;
  if (cursor_) {
    platform::Cursor cursor = *cursor_;
    cursor.row += rows;
    cursor.col += cols;
    moved.cursor_ = cursor;
  }
  return moved;
}

ExpectedScreen ExpectedScreen::whole(const scripted::TerminalView& view) {
  ExpectedScreen expected;
  for (int r = 1; r <= view.rows; ++r) {
    for (int c = 1; c <= view.cols; ++c) {
      expected.cells_[{r, c}] = Cell{glyph_of(view.at(r, c).ch), view.at(r, c).attr};
    }
  }
  return expected;
}

ExpectedScreen ExpectedScreen::whole(const platform::Frame& frame) {
  ExpectedScreen expected;
  for (int r = 1; r <= platform::kRows; ++r) {
    for (int c = 1; c <= platform::kCols; ++c) {
      expected.cells_[{r, c}] = Cell{glyph_of(frame.at(r, c).ch), frame.at(r, c).attr};
    }
  }
  return expected;
}

std::string differences(const ExpectedScreen& expected, const ShownScreen& actual,
                        int max_reported) {
  std::string report;
  int count = 0;
  std::set<int> rows;
  // The row is recorded and the cell counted before the limit applies, so the total stays right
  // and rows of unlisted cells can still be printed. With a limit of 8 and 11 differing cells, 8
  // lines are followed by "and 3 more".
  auto note = [&](int row, int col, const std::string& what) {
    rows.insert(row);
    if (++count > max_reported) return;
    report += "row " + std::to_string(row) + " col " + std::to_string(col) + ": " + what + "\n";
  };
  for (const auto& [where, want] : expected.cells_) {
    const auto [row, col] = where;
    // Checked before actual.at() so that the grid is read only within its bounds.
    if (row < 1 || row > actual.rows() || col < 1 || col > actual.cols()) {
      note(row, col, "expected a cell past the screen edge");
      continue;
    }
    const e2e::ScreenCell& got = actual.at(row, col);
    const bool pc_form = got.pc_colours && !got.bold;
    const bool glyph_differs = want.glyph && *want.glyph != got.glyph;
    // An equal attribute byte still fails without a PC form, which is why the report can show the
    // same value twice with a note behind it.
    const bool attr_differs = want.attr && (*want.attr != got.attr || !pc_form);
    if (!glyph_differs && !attr_differs) continue;
    std::string what = "expected ";
    what += want.glyph ? quoted(*want.glyph) : std::string("any glyph");
    if (want.attr) what += " 0x" + hex(*want.attr);
    what += ", got " + quoted(got.glyph) + " 0x" + hex(got.attr);
    if (!pc_form) what += " (no PC form)";  // bold too: no PC shows it
    note(row, col, what);
  }
  if (expected.cursor_) {
    const platform::Cursor& want = *expected.cursor_;
    if (!actual.cursor) {
      // A visible cursor must match in full, a hidden one only in being hidden. Cursor lines do
      // not count towards the cell limit.
      report += "cursor: expected " + cursor_text(want) + ", the screen does not say\n";
    } else if (want.visible ? want != *actual.cursor : actual.cursor->visible) {
      report +=
          "cursor: expected " + cursor_text(want) + ", got " + cursor_text(*actual.cursor) + "\n";
    }
  }
  if (count > max_reported) {
    report += "... and " + std::to_string(count - max_reported) + " more differing cells\n";
  }
  int printed = 0;
  // The set gives each row once, from the top down. Rows off the screen are skipped before the
  // counter, so they use up none of the printed ones.
  for (int row : rows) {
    if (row < 1 || row > actual.rows()) continue;
    if (printed++ == kRowsPrinted) break;
    report += "row " + std::to_string(row) + " is |" + printable_row(actual, row) + "|\n";
  }
  return report;
}

// Each count is in repeats of the whole string, which may be several bytes long; a count of zero
// adds nothing.
std::string runs(std::initializer_list<std::pair<std::string_view, int>> parts) {
  std::string row;
  for (const auto& [glyph, count] : parts) {
    for (int i = 0; i < count; ++i) row += glyph;
  }
  return row;
}

}  // namespace talveron::screen_check
