#include "platform/terminal/screen_writer.h"

#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/pc_colours.h"

namespace talveron::terminal {
namespace {

using platform::kCols;
using platform::kRows;

constexpr std::string_view kSyncBegin = "\x1b[?2026h";
constexpr std::string_view kSyncEnd = "\x1b[?2026l";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kClear = "\x1b[0m\x1b[2J";  // default colours for the cleared area

// A run of unchanged cells at least this long is jumped over with a cursor move.
constexpr int kJumpGap = 8;

void move_to(std::string& out, int row, int col) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(col);
  out += 'H';
}

void append_rgb(std::string& out, int selector, Rgb rgb) {
  out += ';';
  out += std::to_string(selector);
  out += ";2;";
  out += std::to_string(rgb.r);
  out += ';';
  out += std::to_string(rgb.g);
  out += ';';
  out += std::to_string(rgb.b);
}

// The message lines, words wrapped to the terminal's width.
std::vector<std::string> wrap(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

ColourMode colour_mode_from(const char* colorterm) {
  std::string_view v = colorterm ? colorterm : "";
  return v == "truecolor" || v == "24bit" ? ColourMode::kTrueColour : ColourMode::kSixteen;
}

std::string too_small_message(int rows, int cols) {
  return "Talveron needs a terminal of at least " + std::to_string(kCols) + " x " +
         std::to_string(kRows) + "; this one is " + std::to_string(cols) + " x " +
         std::to_string(rows) + ".";
}

void ScreenWriter::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  invalidate();
}

void ScreenWriter::invalidate() {
  full_redraw_ = true;
  message_shown_ = false;
  shown_cursor_.reset();
  sgr_.reset();
}

bool ScreenWriter::fits() const {
  return rows_ >= kRows && cols_ >= kCols;
}

std::string ScreenWriter::present(const platform::Frame& frame, const platform::Cursor& cursor) {
  wanted_ = frame;
  wanted_cursor_ = cursor;
  have_frame_ = true;
  return refresh();
}

std::string ScreenWriter::refresh() {
  std::string out;
  if (!fits()) {
    if (!message_shown_) draw_message(out);
    return out;
  }
  if (!have_frame_) return out;
  std::size_t before = out.size();
  out += kSyncBegin;
  std::size_t body = out.size();
  if (full_redraw_) {
    draw_all(out);
  } else {
    draw_changes(out);
  }
  draw_cursor(out, out.size() != body);
  if (out.size() == body) {
    out.resize(before);  // nothing changed
    return out;
  }
  out += kSyncEnd;
  return out;
}

void ScreenWriter::draw_all(std::string& out) {
  if (shown_cursor_.value_or(platform::Cursor{true}).visible) out += kHideCursor;
  shown_cursor_ = platform::Cursor{false};
  out += kClear;
  sgr_.reset();
  for (int row = 1; row <= kRows; ++row) draw_span(out, row, 1, kCols);
  shown_ = wanted_;
  full_redraw_ = false;
}

void ScreenWriter::draw_changes(std::string& out) {
  for (int row = 1; row <= kRows; ++row) {
    int first = 0;  // the current span, 0 when none
    int last = 0;
    for (int col = 1; col <= kCols; ++col) {
      if (shown_.at(row, col) == wanted_.at(row, col)) continue;
      if (first && col - last > kJumpGap) {
        draw_span(out, row, first, last);
        first = 0;
      }
      if (!first) first = col;
      last = col;
    }
    if (first) draw_span(out, row, first, last);
  }
}

void ScreenWriter::draw_span(std::string& out, int row, int first, int last) {
  if (shown_cursor_ && shown_cursor_->visible) {
    out += kHideCursor;  // no cursor flicker on terminals without synchronized output
    shown_cursor_->visible = false;
  }
  move_to(out, row, first);
  for (int col = first; col <= last; ++col) {
    const platform::Cell& cell = wanted_.at(row, col);
    set_attr(out, cell.attr);
    char32_t glyph = cp437::to_unicode(cell.ch);
    cp437::append_utf8(out, glyph == 0 ? U' ' : glyph);
    shown_.at(row, col) = cell;
  }
}

void ScreenWriter::draw_cursor(std::string& out, bool cells_drawn) {
  const platform::Cursor& want = wanted_cursor_;
  bool placeable = want.row >= 1 && want.row <= kRows && want.col >= 1 && want.col <= kCols;
  bool visible = want.visible && placeable;
  platform::Cursor target = visible ? want : platform::Cursor{false};
  bool same = shown_cursor_ && shown_cursor_->visible == target.visible &&
              (!visible || (shown_cursor_->row == want.row && shown_cursor_->col == want.col));
  if (same && !cells_drawn) return;
  if (visible) {
    move_to(out, want.row, want.col);
    out += kShowCursor;
  } else if (!shown_cursor_ || shown_cursor_->visible) {
    out += kHideCursor;
  }
  shown_cursor_ = target;
}

void ScreenWriter::draw_message(std::string& out) {
  out += kSyncBegin;
  out += kHideCursor;
  out += kClear;
  int row = 1;
  for (const std::string& line : wrap(too_small_message(rows_, cols_), cols_)) {
    if (row > rows_) break;
    move_to(out, row++, 1);
    out += line.substr(0, static_cast<std::size_t>(cols_));
  }
  out += kSyncEnd;
  message_shown_ = true;
  full_redraw_ = true;
  shown_cursor_ = platform::Cursor{false};
  sgr_.reset();
}

void ScreenWriter::set_attr(std::string& out, std::uint8_t attr) {
  if (sgr_ == attr) return;
  sgr_ = attr;
  int fg = foreground(attr);
  int bg = background(attr);
  out += "\x1b[0";
  if (blinks(attr)) out += ";5";
  if (mode_ == ColourMode::kTrueColour) {
    append_rgb(out, 38, kCgaRgb[static_cast<std::size_t>(fg)]);
    append_rgb(out, 48, kCgaRgb[static_cast<std::size_t>(bg)]);
  } else {
    int ansi_fg = ansi_from_pc(fg);
    out += ';';
    out += std::to_string(ansi_fg < 8 ? 30 + ansi_fg : 90 + ansi_fg - 8);
    out += ';';
    out += std::to_string(40 + ansi_from_pc(bg));
  }
  out += 'm';
}

}  // namespace talveron::terminal
