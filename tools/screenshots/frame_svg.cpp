#include "tools/screenshots/frame_svg.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/pc_colours.h"

namespace talveron::screenshots {
namespace {

using platform::Cell;
using platform::Frame;
using platform::kCols;
using platform::kRows;

// The rows drawn: the display's, and the key line when there is one.
using Row = std::array<Cell, std::size_t{kCols}>;
using Rows = std::vector<Row>;

const Cell& at(const Rows& rows, int row, int col) {
  return rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
}

// The font size that gives a common monospace font (DejaVu Sans Mono) about the cell's width and
// its box-drawing lines a little more than the cell's height, so that the lines of one row meet
// those of the next; and the baseline's distance from the top of a cell, which centres them.
constexpr int kFontSize = 15;
constexpr int kBaseline = 13;

std::string colour(int pc) {
  const terminal::Rgb rgb = terminal::kCgaRgb[static_cast<std::size_t>(pc)];
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb.r, rgb.g, rgb.b);
  return text;
}

// A cell that shows nothing of its foreground colour: a blank, the no-glyph byte 0 or the
// no-break space.
bool blank(const Cell& cell) { return cell.ch == ' ' || cell.ch == 0x00 || cell.ch == 0xFF; }

void append_glyph(std::string& out, const Cell& cell) {
  if (blank(cell)) {
    cp437::append_utf8(out, U'\u00A0');  // unlike a space, never collapsed by the viewer
    return;
  }
  switch (const char32_t ch = cp437::to_unicode(cell.ch)) {
    case U'&':
      out += "&amp;";
      break;
    case U'<':
      out += "&lt;";
      break;
    case U'>':
      out += "&gt;";
      break;
    default:
      cp437::append_utf8(out, ch);
  }
}

// The background most cells have, drawn once under the whole picture.
int common_background(const Rows& rows) {
  std::array<int, 8> count{};
  for (const Row& row : rows)
    for (const Cell& cell : row) ++count[static_cast<std::size_t>(terminal::background(cell.attr))];
  int best = 0;
  for (int bg = 1; bg < 8; ++bg) {
    if (count[static_cast<std::size_t>(bg)] > count[static_cast<std::size_t>(best)]) best = bg;
  }
  return best;
}

void append_rect(std::string& out, int row, int first_col, int cols, int bg) {
  out += "<rect x=\"" + std::to_string((first_col - 1) * kCellWidth) + "\" y=\"" +
         std::to_string((row - 1) * kCellHeight) + "\" width=\"" +
         std::to_string(cols * kCellWidth) + "\" height=\"" + std::to_string(kCellHeight) +
         "\" fill=\"" + colour(bg) + "\"/>\n";
}

// One rectangle per run of equal background in the row, but none for the common background.
void append_backgrounds(std::string& out, const Rows& rows, int row, int common) {
  for (int col = 1; col <= kCols;) {
    const int bg = terminal::background(at(rows, row, col).attr);
    int end = col;
    while (end + 1 <= kCols && terminal::background(at(rows, row, end + 1).attr) == bg) ++end;
    if (bg != common) append_rect(out, row, col, end - col + 1, bg);
    col = end + 1;
  }
}

// One <text> per run of glyphs in one foreground colour. Blanks take the colour of the run they
// stand in, since they show none; a run starts and ends on a glyph. textLength stretches each run
// over exactly its cells, whatever the advance of the font the viewer has, so that glyphs stay on
// their backgrounds and the lines of box drawing meet.
void append_texts(std::string& out, const Rows& rows, int row) {
  for (int col = 1; col <= kCols;) {
    if (blank(at(rows, row, col))) {
      ++col;
      continue;
    }
    const int fg = terminal::foreground(at(rows, row, col).attr);
    int end = col;  // the run's last glyph
    for (int next = col + 1; next <= kCols; ++next) {
      const Cell& cell = at(rows, row, next);
      if (blank(cell)) continue;
      if (terminal::foreground(cell.attr) != fg) break;
      end = next;
    }
    out += "<text x=\"" + std::to_string((col - 1) * kCellWidth) + "\" y=\"" +
           std::to_string((row - 1) * kCellHeight + kBaseline) + "\" textLength=\"" +
           std::to_string((end - col + 1) * kCellWidth) +
           "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" + colour(fg) + "\">";
    for (int c = col; c <= end; ++c) append_glyph(out, at(rows, row, c));
    out += "</text>\n";
    col = end + 1;
  }
}

}  // namespace

std::string frame_svg(const Frame& frame, const platform::KeyLine* key_line) {
  Rows rows(kRows);
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col)
      rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)] =
          frame.at(row, col);
  }
  if (key_line != nullptr) rows.push_back(*key_line);
  const int height_cells = static_cast<int>(rows.size());

  const std::string width = std::to_string(kCols * kCellWidth);
  const std::string height = std::to_string(height_cells * kCellHeight);
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" +
                    height + "\" viewBox=\"0 0 " + width + " " + height +
                    "\" font-family=\"'DejaVu Sans Mono', Consolas, 'Courier New', monospace\" "
                    "font-size=\"" +
                    std::to_string(kFontSize) + "\">\n";
  const int common = common_background(rows);
  out += "<rect width=\"100%\" height=\"100%\" fill=\"" + colour(common) + "\"/>\n";
  for (int row = 1; row <= height_cells; ++row) append_backgrounds(out, rows, row, common);
  for (int row = 1; row <= height_cells; ++row) append_texts(out, rows, row);
  out += "</svg>\n";
  return out;
}

}  // namespace talveron::screenshots
