#include "grid_emulator.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/terminal/pc_colours.h"

namespace talveron::terminal {
namespace {

// The SGR forms the writer sends: the reset, bold, blink and reverse video, the 16 colours by
// their codes, and 24-bit colours.
bool writer_form(const sgr::Parameter& p) {
  const int v = p.code;
  if (v == 38 || v == 48) return p.colour.kind == sgr::Colour::Kind::kRgb;
  return v == 0 || v == 1 || v == 5 || v == 7 || (v >= 30 && v <= 37) || (v >= 40 && v <= 47) ||
         (v >= 90 && v <= 97);
}

// A cell of `ch` drawn with the pen.
EmulatedCell in_pen(char32_t ch, const sgr::Pen& pen) {
  return EmulatedCell{ch, pen.fg, pen.bg, pen.blink, pen.bold, pen.reverse};
}

}  // namespace

GridEmulator::GridEmulator(int rows, int cols)
    : rows_(rows), cols_(cols), grid_(static_cast<std::size_t>(rows * cols)), bottom_(rows) {}

const EmulatedCell& GridEmulator::cell(int row, int col) const {
  return grid_[static_cast<std::size_t>((row - 1) * cols_ + (col - 1))];
}

void GridEmulator::fill(char32_t ch) {
  for (EmulatedCell& c : grid_) {
    c = EmulatedCell{};
    c.ch = ch;
  }
}

bool GridEmulator::mode(int n) const {
  auto it = modes_.find(n);
  if (it != modes_.end()) return it->second;
  return n == 25 || n == 7;  // cursor shown and autowrap on by default
}

void GridEmulator::problem(std::string what) { problems_.push_back(std::move(what)); }

void GridEmulator::apply(std::string_view bytes) {
  std::string data = pending_ + std::string(bytes);
  pending_.clear();
  std::size_t i = 0;
  while (i < data.size()) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    if (c == 0x1B) {
      if (i + 1 >= data.size()) {
        pending_ = data.substr(i);
        return;
      }
      char next = data[i + 1];
      if (next == '=' || next == '>') {  // the keypad in application or normal mode (DECNKM)
        modes_[66] = next == '=';
        i += 2;
        continue;
      }
      if (next == 'D' || next == 'M') {
        next == 'D' ? index() : reverse_index();
        i += 2;
        continue;
      }
      if (next != '[') {
        problem("unknown escape ESC " + std::string(1, next));
        i += 2;
        continue;
      }
      std::size_t j = i + 2;
      while (j < data.size() && data[j] != '\x1b' &&
             (static_cast<unsigned char>(data[j]) < 0x40 ||
              static_cast<unsigned char>(data[j]) > 0x7E))
        ++j;
      if (j >= data.size()) {
        pending_ = data.substr(i);
        return;
      }
      if (data[j] == '\x1b') {  // as in a terminal, an ESC drops the sequence it cuts
        problem("escape sequence cut by ESC");
        i = j;
        continue;
      }
      csi(std::string_view(data).substr(i + 2, j - i - 2), data[j]);
      i = j + 1;
      continue;
    }
    if (c == 0x07) {
      ++bells_;
      ++i;
      continue;
    }
    if (c == 0x0A) {  // line feed: an index (no carriage return, as with newline mode off)
      index();
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      problem("raw control byte " + std::to_string(c));
      ++i;
      continue;
    }
    std::size_t need = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    if (i + need > data.size()) {
      pending_ = data.substr(i);
      return;
    }
    std::size_t pos = i;
    auto ch = cp437::decode_utf8(data, pos);
    if (!ch) {
      problem("malformed UTF-8");
    } else if (*ch >= 0x80 && *ch <= 0x9F) {
      problem("C1 control as UTF-8");
    } else {
      put(*ch);
    }
    i = pos;
  }
}

void GridEmulator::put(char32_t ch) {
  if (row_ < 1 || row_ > rows_) {
    problem("text outside the grid");
    return;
  }
  if (col_ > cols_) {
    if (mode(7)) {
      problem("text wrapped at the right margin");
      return;
    }
    col_ = cols_;
  }
  const EmulatedCell c = in_pen(ch, pen_);
  grid_[static_cast<std::size_t>((row_ - 1) * cols_ + (col_ - 1))] = c;
  if (col_ < cols_ || mode(7)) ++col_;
}

// At the region's bottom row the region's lines move up; elsewhere the cursor moves down, not
// beyond the last row.
void GridEmulator::index() {
  if (row_ == bottom_) {
    scroll_region(top_, bottom_, 1);
  } else if (row_ < rows_) {
    ++row_;
  }
}

// At the region's top row the region's lines move down; elsewhere the cursor moves up, not
// beyond the first row.
void GridEmulator::reverse_index() {
  if (row_ == top_) {
    scroll_region(top_, bottom_, -1);
  } else if (row_ > 1) {
    --row_;
  }
}

void GridEmulator::scroll_region(int from, int to, int by) {
  const EmulatedCell erased{U' ', pen_.fg, pen_.bg, false};
  for (int k = 0; k <= to - from; ++k) {
    const int row = by > 0 ? from + k : to - k;
    const int source = row + by;
    for (int col = 1; col <= cols_; ++col) {
      grid_[static_cast<std::size_t>((row - 1) * cols_ + (col - 1))] =
          source >= from && source <= to ? cell(source, col) : erased;
    }
  }
}

void GridEmulator::csi(std::string_view params, char final_byte) {
  char marker =
      !params.empty() && (params[0] == '?' || params[0] == '>' || params[0] == '<') ? params[0] : 0;
  std::string_view rest = marker ? params.substr(1) : params;
  std::vector<int> n = sgr::numbers(rest);
  std::string whole = "CSI " + std::string(params) + final_byte;
  if (marker == '?' && (final_byte == 'h' || final_byte == 'l')) {
    for (int m : n) {
      if (m == 2026 && final_byte == 'l' && !mode(2026)) ++unbegun_update_ends_;
      if (unknown_modes_.contains(m))
        problem("a mode the terminal said it does not know: " + whole);
      modes_[m] = final_byte == 'h';
      if (m == 1049) fill(U' ');
    }
  } else if (marker == '?' && final_byte == 'p' && rest.ends_with('$')) {
    // DECRQM: a mode's state, 1 set or 2 reset, or 0 for a mode it does not know
    const int state = unknown_modes_.contains(n[0]) ? 0 : mode(n[0]) ? 1 : 2;
    answers_ += "\x1b[?" + std::to_string(n[0]) + ";" + std::to_string(state) + "$y";
  } else if (marker == '?' && final_byte == 'u') {
    // kitty flags query: no effect on the screen
  } else if (marker == '>' && final_byte == 'u') {
    kitty_stack_.push_back(n[0]);
  } else if (marker == '<' && final_byte == 'u') {
    int count = rest.empty() ? 1 : n[0];
    for (int k = 0; k < count && !kitty_stack_.empty(); ++k) kitty_stack_.pop_back();
  } else if (marker == '>' && final_byte == 'm') {
    if (n[0] != 4) problem("unknown " + whole);
    modify_other_keys_ = n.size() > 1 ? n[1] : 0;
  } else if (marker == 0 && final_byte == 'c' && (rest.empty() || rest == "0")) {
    // primary device attributes query
  } else if (marker != 0) {
    problem("unknown " + whole);
  } else if (final_byte == 'H') {
    row_ = n[0] ? n[0] : 1;
    col_ = n.size() > 1 && n[1] ? n[1] : 1;
    if (row_ > rows_ || col_ > cols_) problem("cursor moved outside the grid: " + whole);
  } else if ((final_byte == 'C' || final_byte == 'D') && n.size() <= 1) {
    // Forward or back along the row, at least one column, not past either edge.
    const int by = n.empty() || n[0] == 0 ? 1 : n[0];
    col_ = final_byte == 'C' ? std::min(col_ + by, cols_) : std::max(col_ - by, 1);
  } else if (final_byte == 'G' && n.size() <= 1) {
    col_ = n.empty() || n[0] == 0 ? 1 : n[0];
    if (col_ > cols_) problem("cursor moved outside the grid: " + whole);
  } else if (final_byte == 'J' && n[0] == 2) {
    for (EmulatedCell& c : grid_)
      c = EmulatedCell{U' ', pen_.fg, pen_.bg, false};  // erased in the pen's colours
  } else if (final_byte == 'm') {
    sgr(rest);
  } else if (final_byte == 'r' && n.size() <= 2) {
    // A region of fewer than two rows is ignored; a bottom beyond the screen is its last row.
    int top = n[0] ? n[0] : 1;
    int bottom = n.size() > 1 && n[1] ? std::min(n[1], rows_) : rows_;
    if (top < bottom) {
      top_ = top;
      bottom_ = bottom;
      row_ = 1;
      col_ = 1;
    }
  } else {
    problem("unknown " + whole);
  }
}

// Only the forms the writer sends are taken (each parameter on its own, as ';' separates them);
// any other is a problem.
void GridEmulator::sgr(std::string_view params) {
  if (params.find(':') != std::string_view::npos) {
    problem("SGR " + std::string(params) + " has sub-parameters the display does not use");
    return;
  }
  for (const sgr::Parameter& p : sgr::parameters(params)) {
    if (!writer_form(p)) {
      problem("SGR " + std::to_string(p.code) + " is not one the display uses");
      continue;
    }
    sgr::apply(pen_, p);
  }
}

platform::Cell GridEmulator::pc_cell(int row, int col) {
  const EmulatedCell& e = cell(row, col);
  auto byte = cp437::from_unicode(e.ch);
  // A colour goes back through the tests' own table, so that a fault in the backend's cannot
  // cancel out.
  const int fg = sgr::pc_colour(e.fg, 7).value_or(-1);
  const int bg = sgr::pc_colour(e.bg, 0).value_or(-1);
  if (!byte || fg < 0 || bg < 0 || bg > 7 || e.bold || e.reverse) {
    problem("cell " + std::to_string(row) + "," + std::to_string(col) + " has no PC form");
    return platform::Cell{};
  }
  return {*byte, make_attr(fg, bg, e.blink)};
}

platform::Frame GridEmulator::frame() {
  platform::Frame f;
  for (int r = 1; r <= platform::kRows && r <= rows_; ++r) {
    for (int c = 1; c <= platform::kCols && c <= cols_; ++c) f.at(r, c) = pc_cell(r, c);
  }
  return f;
}

scripted::TerminalView GridEmulator::view() {
  scripted::TerminalView v{rows_, cols_, {}};
  for (int r = 1; r <= rows_; ++r) {
    for (int c = 1; c <= cols_; ++c) v.cells.push_back(pc_cell(r, c));
  }
  return v;
}

std::u32string GridEmulator::row_text(int row) const {
  std::u32string s;
  for (int c = 1; c <= cols_; ++c) s += cell(row, c).ch;
  return s;
}

platform::Frame as_shown(platform::Frame frame) {
  for (platform::Cell& c : frame.cells)
    if (c.ch == 0) c.ch = ' ';
  return frame;
}

scripted::TerminalView as_shown(scripted::TerminalView view) {
  for (platform::Cell& c : view.cells)
    if (c.ch == 0) c.ch = ' ';
  return view;
}

}  // namespace talveron::terminal
