/*
 * Turns captured terminal text into a grid of cells that can be indexed and searched.
 * parse_capture walks the bytes once: SGR sequences change a pen that carries over line ends, and
 * each character is stored with the pen's state at that moment. Cells lie row by row in one
 * vector, while callers count rows and columns from 1. Characters outside the grid are dropped,
 * and cells that none reaches keep the ScreenCell defaults.
 */
#include "screen_grid.h"

#include "sgr.h"

namespace talveron::e2e {
namespace {

// A cell in the pen's colours, mapped back to a PC attribute; a colour without a PC form reads
// as light grey and clears pc_colours.
ScreenCell cell_for(const sgr::Pen& pen, std::string glyph) {
  const std::optional<int> fg = sgr::pc_colour(pen.fg, 7);
  const std::optional<int> bg = sgr::pc_colour(pen.bg, 0);
  ScreenCell c;
  c.glyph = std::move(glyph);
  // The masks keep each colour in its own bits. A bright red background, PC 12, is cut to 4 and so
  // cannot set the blink bit; pc_colours records that the byte is then not exact.
  c.attr = static_cast<std::uint8_t>((fg.value_or(7) & 0x0F) | ((bg.value_or(7) & 0x07) << 4) |
                                     (pen.blink ? 0x80 : 0));
  // Reverse video and the other attributes are no PC attributes, nor is a bright background.
  c.pc_colours = fg && bg && *bg < 8 && !pen.reverse && !pen.other;
  c.bold = pen.bold;
  c.reverse = pen.reverse;
  c.coloured =
      pen.fg.kind != sgr::Colour::Kind::kDefault || pen.bg.kind != sgr::Colour::Kind::kDefault;
  return c;
}

// A byte that cannot lead a character counts as one, so a scan over malformed text still moves
// forward.
std::size_t utf8_length(unsigned char lead) {
  return lead < 0x80             ? 1
         : (lead & 0xE0) == 0xC0 ? 2
         : (lead & 0xF0) == 0xE0 ? 3
         : (lead & 0xF8) == 0xF0 ? 4
                                 : 1;
}

}  // namespace

ScreenGrid::ScreenGrid(int rows, int cols)
    : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows * cols)) {}

// There is no range check: row must be 1 to rows() and col 1 to cols().
const ScreenCell& ScreenGrid::at(int row, int col) const {
  return cells_[static_cast<std::size_t>((row - 1) * cols_ + (col - 1))];
}

ScreenCell& ScreenGrid::at(int row, int col) {
  return cells_[static_cast<std::size_t>((row - 1) * cols_ + (col - 1))];
}

std::string ScreenGrid::row_text(int row) const {
  std::string s;
  for (int c = 1; c <= cols_; ++c) s += at(row, c).glyph;
  return s;
}

// Compares glyph by glyph, not byte by byte, so the column found is a cell position even after
// multibyte characters. A match cannot run on into the next row.
std::optional<std::pair<int, int>> ScreenGrid::find(std::string_view text) const {
  std::vector<std::string> want = utf8_glyphs(text);
  for (int r = 1; r <= rows_; ++r) {
    for (int c = 1; c + static_cast<int>(want.size()) - 1 <= cols_; ++c) {
      bool match = true;
      for (std::size_t k = 0; match && k < want.size(); ++k)
        match = at(r, c + static_cast<int>(k)).glyph == want[k];
      if (match) return std::pair{r, c};
    }
  }
  return std::nullopt;
}

std::vector<std::string> utf8_glyphs(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    // A character cut off by the end of the text is shortened to the bytes that remain.
    std::size_t n = std::min(utf8_length(static_cast<unsigned char>(text[i])), text.size() - i);
    out.emplace_back(text.substr(i, n));
    i += n;
  }
  return out;
}

ScreenGrid parse_capture(std::string_view capture, int rows, int cols) {
  ScreenGrid grid(rows, cols);
  sgr::Pen pen;
  int row = 1;
  int col = 1;
  for (std::size_t i = 0; i < capture.size();) {
    unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      ++row;
      col = 1;
      ++i;
      continue;
    }
    if (c == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7E)) ++end;
      // Other control sequences are skipped without effect. If no final byte is found, the step
      // past end finishes the loop.
      if (end < capture.size() && capture[end] == 'm') {
        for (const sgr::Parameter& p : sgr::parameters(capture.substr(i + 2, end - i - 2)))
          sgr::apply(pen, p);
      }
      i = end + 1;
      continue;
    }
    std::size_t n = std::min(utf8_length(c), capture.size() - i);
    if (row <= rows && col <= cols)
      grid.at(row, col) = cell_for(pen, std::string(capture.substr(i, n)));
    // The column advances even past the right edge, so surplus characters do not wrap into the
    // next row.
    ++col;
    i += n;
  }
  return grid;
}

}  // namespace talveron::e2e
