#include "screen_grid.h"

#include <charconv>

#include "pc_colour_table.h"

namespace talveron::e2e {
namespace {

using test_colours::kPcFromAnsi;

struct Pen {
  int fg = -1;  // PC colour; -1 default
  int bg = -1;
  bool blink = false;
  bool bold = false;
  bool reverse = false;
  bool exact = true;
};

// A 24-bit colour as its PC colour; one without a PC form clears exact.
int pc_from_rgb(int r, int g, int b, bool& exact) {
  const std::optional<int> pc = test_colours::pc_from_rgb(r, g, b);
  if (!pc) exact = false;
  return pc.value_or(7);
}

std::vector<int> numbers(std::string_view params) {
  std::vector<int> out;
  std::size_t pos = 0;
  while (pos <= params.size()) {
    std::size_t end = params.find_first_of(";:", pos);
    if (end == std::string_view::npos) end = params.size();
    int v = 0;
    std::from_chars(params.data() + pos, params.data() + end, v);
    out.push_back(v);
    pos = end + 1;
  }
  return out;
}

void apply_sgr(Pen& pen, std::string_view params) {
  std::vector<int> n = numbers(params);
  for (std::size_t k = 0; k < n.size(); ++k) {
    int v = n[k];
    if (v == 0) {
      pen = Pen{};
    } else if (v == 1) {
      pen.bold = true;
    } else if (v == 5) {
      pen.blink = true;
    } else if (v == 22) {
      pen.bold = false;
    } else if (v == 25) {
      pen.blink = false;
    } else if (v == 7) {
      pen.reverse = true;
      pen.exact = false;  // not a PC attribute
    } else if (v == 27) {
      pen.reverse = false;
    } else if (v >= 30 && v <= 37) {
      pen.fg = kPcFromAnsi[v - 30];
    } else if (v >= 90 && v <= 97) {
      pen.fg = kPcFromAnsi[v - 90 + 8];
    } else if (v == 39) {
      pen.fg = -1;
    } else if (v >= 40 && v <= 47) {
      pen.bg = kPcFromAnsi[v - 40];
    } else if (v >= 100 && v <= 107) {
      pen.bg = kPcFromAnsi[v - 100];
      pen.exact = false;  // a bright background has no PC form
    } else if (v == 49) {
      pen.bg = -1;
    } else if ((v == 38 || v == 48) && k + 1 < n.size()) {
      int colour = -1;
      if (n[k + 1] == 5 && k + 2 < n.size()) {
        colour = n[k + 2] < 16 ? kPcFromAnsi[n[k + 2]] : (pen.exact = false, 7);
        k += 2;
      } else if (n[k + 1] == 2 && k + 4 < n.size()) {
        colour = pc_from_rgb(n[k + 2], n[k + 3], n[k + 4], pen.exact);
        k += 4;
      }
      (v == 38 ? pen.fg : pen.bg) = colour;
    } else {
      pen.exact = false;  // reverse, underline ...: not a PC attribute
    }
  }
}

ScreenCell cell_for(const Pen& pen, std::string glyph) {
  ScreenCell c;
  c.glyph = std::move(glyph);
  int fg = pen.fg < 0 ? 7 : pen.fg;
  int bg = pen.bg < 0 ? 0 : pen.bg;
  c.pc_colours = pen.exact && bg < 8;
  c.attr = static_cast<std::uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4) | (pen.blink ? 0x80 : 0));
  c.bold = pen.bold;
  c.reverse = pen.reverse;
  c.coloured = pen.fg >= 0 || pen.bg >= 0;
  return c;
}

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
    std::size_t n = std::min(utf8_length(static_cast<unsigned char>(text[i])), text.size() - i);
    out.emplace_back(text.substr(i, n));
    i += n;
  }
  return out;
}

ScreenGrid parse_capture(std::string_view capture, int rows, int cols) {
  ScreenGrid grid(rows, cols);
  Pen pen;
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
      if (end < capture.size() && capture[end] == 'm')
        apply_sgr(pen, capture.substr(i + 2, end - i - 2));
      i = end + 1;
      continue;
    }
    std::size_t n = std::min(utf8_length(c), capture.size() - i);
    if (row <= rows && col <= cols)
      grid.at(row, col) = cell_for(pen, std::string(capture.substr(i, n)));
    ++col;
    i += n;
  }
  return grid;
}

}  // namespace talveron::e2e
