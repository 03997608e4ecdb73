#include "platform/terminal/screen_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace talveron::terminal {
namespace {

using platform::kCols;
using platform::kRows;

constexpr std::string_view kSyncBegin = "\x1b[?2026h";
constexpr std::string_view kSyncEnd = "\x1b[?2026l";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kClear = "\x1b[0m\x1b[2J";  // default colours for the cleared area

// Where the cursor is after drawing a row's cells up to column last. Past the last column the
// cursor stays there, or moves on in a wider terminal: not known.
std::optional<Position> cursor_after(int row, int last) {
  return last < kCols ? std::optional<Position>(Position{row, last + 1}) : std::nullopt;
}

// A run of unchanged cells at least this long is jumped over with a cursor move.
constexpr int kJumpGap = 8;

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

// Cells and rows compare as bytes: a cell is its two bytes and nothing more.
static_assert(sizeof(platform::Cell) == 2 &&
              std::has_unique_object_representations_v<platform::Cell>);

bool same_cell(const platform::Cell& a, const platform::Cell& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same_row(const DrawnCells& shown, const DrawnCells& wanted, int row) {
  return std::memcmp(shown.row_cells(row), wanted.row_cells(row), sizeof(platform::Cell) * kCols) ==
         0;
}

// Whether the unchanged cells of a row between columns last and col are all in the colour of
// the cell at last, so that drawing them again costs no colour change (two changes cost more
// than the jump over them). cells[0] is column 1.
bool same_colour(const platform::Cell* cells, int last, int col) {
  for (int c = last + 1; c < col; ++c) {
    if (cells[c - 1].attr != cells[last - 1].attr) return false;
  }
  return true;
}

// The first column from col on where the cells of a row differ; kCols + 1 when none does. Runs
// of cells that are the same are passed over four at a time.
int next_change(const platform::Cell* shown, const platform::Cell* wanted, int col) {
  constexpr int kStep = 4;
  for (; col + kStep - 1 <= kCols; col += kStep) {
    std::uint64_t a;
    std::uint64_t b;
    static_assert(sizeof a == kStep * sizeof(platform::Cell));
    std::memcpy(&a, shown + col - 1, sizeof a);
    std::memcpy(&b, wanted + col - 1, sizeof b);
    if (a != b) break;
  }
  while (col <= kCols && same_cell(shown[col - 1], wanted[col - 1])) ++col;
  return col;
}

// The first column from col on where the cells of a row are the same; kCols + 1 when none is.
int next_same(const platform::Cell* shown, const platform::Cell* wanted, int col) {
  while (col <= kCols && !same_cell(shown[col - 1], wanted[col - 1])) ++col;
  return col;
}

// The runs of cells of a row that differ, joined across gaps too short to jump and drawn
// without a colour change. A run joins its span whole, as no gap lies inside it.
void row_spans(const platform::Cell* shown, const platform::Cell* wanted, int row,
               std::vector<Span>& spans) {
  int first = 0;  // the current span, 0 when none
  int last = 0;
  for (int col = next_change(shown, wanted, 1); col <= kCols;) {
    const int end = next_same(shown, wanted, col);  // the run: col to end - 1
    if (first && (col - last > kJumpGap || !same_colour(wanted, last, col))) {
      spans.push_back({row, first, last});
      first = 0;
    }
    if (!first) first = col;
    last = end - 1;
    col = next_change(shown, wanted, end);
  }
  if (first) spans.push_back({row, first, last});
}

// The spans that make the terminal show wanted's display rows first_row to last_row: those of
// each row that changed, and the whole of every row whose cells are unknown (the key line never
// is: no line moves it). Most rows of a frame are the same as before, and are passed over at one
// comparison each.
void changed_spans(const DrawnCells& shown, const RowFlags& unknown, const DrawnCells& wanted,
                   int first_row, int last_row, std::vector<Span>& spans) {
  spans.clear();
  for (int row = first_row; row <= last_row; ++row) {
    if (row <= kRows && unknown[static_cast<std::size_t>(row - 1)]) {
      spans.push_back({row, 1, kCols});
    } else if (!same_row(shown, wanted, row)) {
      row_spans(shown.row_cells(row), wanted.row_cells(row), row, spans);
    }
  }
}

}  // namespace

std::string too_small_message(int rows, int cols) {
  return "Talveron needs a terminal of at least " + std::to_string(kCols) + " x " +
         std::to_string(kFewestRows) + "; this one is " + std::to_string(cols) + " x " +
         std::to_string(rows) + ".";
}

void ScreenWriter::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  place_ = platform::placement_in(rows, cols);
  invalidate();
}

void ScreenWriter::invalidate() {
  full_redraw_ = true;
  message_shown_ = false;
  shown_cursor_.reset();
  sgr_.reset();
}

std::string ScreenWriter::present(const platform::Frame& frame, const platform::Cursor& cursor) {
  wanted_.frame = frame;
  wanted_cursor_ = cursor;
  have_frame_ = true;
  return refresh();
}

void ScreenWriter::scrolled(int row, int col, int rows, int cols, int count) {
  if (row < 1 || row > kRows || col < 1 || col > kCols || cols < 1) return;
  if (count == 0 || count > kRows || count < -kRows) count = count < 0 ? -1 : 1;
  const int bottom = std::min(row + rows - 1, kRows);
  if (bottom - row + 1 <= std::abs(count)) return;  // no line kept: nothing to move
  // Moves of the same rows the same way add up, as they do on the terminal, so that two list
  // moves between frames are followed as one.
  if (!moves_.empty() && moves_.back().top == row && moves_.back().bottom == bottom &&
      (moves_.back().count > 0) == (count > 0)) {
    moves_.back().count += count;
    if (std::abs(moves_.back().count) >= bottom - row + 1) moves_.pop_back();
    return;
  }
  moves_.push_back(LineMove{row, bottom, count});
}

std::string ScreenWriter::refresh() {
  std::string out;
  draw(out);
  moves_.clear();  // the moves lead to this frame only; a full redraw or the message drops them
  return out;
}

void ScreenWriter::draw(std::string& out) {
  at_.reset();  // where an earlier output left the cursor is not counted on
  if (!fits()) {
    if (!message_shown_) draw_message(out);
    return;
  }
  if (!have_frame_) return;
  out.reserve(512);  // room for a list key's update at once
  out += kSyncBegin;
  const std::size_t body = out.size();
  if (full_redraw_) {
    draw_all(out);
  } else {
    follow_moves(out);
    draw_changes(out);
  }
  draw_cursor(out, out.size() != body);
  if (out.size() == body) {
    out.clear();  // nothing changed
    return;
  }
  out += kSyncEnd;
}

void ScreenWriter::draw_all(std::string& out) {
  if (shown_cursor_.value_or(platform::Cursor{true}).visible) out += kHideCursor;
  shown_cursor_ = platform::Cursor{false};
  out += kClear;
  sgr_.reset();
  for (int row = place_.first_row; row <= place_.last_row; ++row) draw_span(out, row, 1, kCols);
  shown_ = wanted_;  // rows the terminal does not show are not drawn until a resize
  row_unknown_.fill(false);
  full_redraw_ = false;
}

// Each move, in order, is followed when moving the lines and then drawing what still differs
// sends less than drawing without the move; the others are ignored. Afterwards spans_ holds what
// differs between shown_ and wanted_ (when there was a move to weigh).
void ScreenWriter::follow_moves(std::string& out) {
  const int first = place_.first_row;
  const int last = place_.last_row;
  bool spans_known = false;  // spans_ is what differs now
  for (const LineMove& hinted : moves_) {
    const std::optional<LineMove> move = shown_part(hinted, first);
    if (!move) continue;
    DrawnCells moved = shown_;
    RowFlags unknown = row_unknown_;
    move_rows(moved.frame, unknown, *move);
    const bool wider = cols_ > kCols;
    std::string bytes = line_move_bytes(*move, wider, place_.row_offset);
    const std::optional<std::uint8_t> sgr_after = wider ? std::nullopt : sgr_;
    changed_spans(moved, unknown, wanted_, first, last, spans_moved_);
    const std::size_t with_move = bytes.size() + drawing_bytes(spans_moved_, sgr_after);
    if (!spans_known) changed_spans(shown_, row_unknown_, wanted_, first, last, spans_);
    spans_known = true;
    if (with_move >= drawing_bytes(spans_, sgr_)) continue;
    hide_cursor_to_draw(out);  // the region sequences send it home; draw_cursor puts it back
    out += bytes;
    at_.reset();
    shown_ = moved;
    row_unknown_ = unknown;
    sgr_ = sgr_after;
    spans_.swap(spans_moved_);
  }
  if (!spans_known) changed_spans(shown_, row_unknown_, wanted_, first, last, spans_);
}

void ScreenWriter::draw_changes(std::string& out) {
  for (const Span& span : spans_) draw_span(out, span.row, span.first, span.last);
  row_unknown_.fill(false);
}

void ScreenWriter::hide_cursor_to_draw(std::string& out) {
  if (shown_cursor_ && shown_cursor_->visible) {
    out += kHideCursor;  // no cursor flicker on terminals without synchronized output
    shown_cursor_->visible = false;
  }
}

void ScreenWriter::draw_span(std::string& out, int row, int first, int last) {
  hide_cursor_to_draw(out);
  append_cells(out, row, first, last, sgr_, at_);
  std::copy(&wanted_.at(row, first), &wanted_.at(row, last) + 1, &shown_.at(row, first));
}

void ScreenWriter::append_cells(std::string& out, int row, int first, int last,
                                std::optional<std::uint8_t>& sgr,
                                std::optional<Position>& at) const {
  move_cursor(out, at, row, first, place_);
  std::array<char, kCols * CellCodes::kMostCellBytes> bytes;
  char* end = bytes.data();
  const platform::Cell* cells = wanted_.row_cells(row);
  for (int col = first; col <= last; ++col) end = codes_.put_cell(end, cells[col - 1], sgr);
  out.append(bytes.data(), end);
  at = cursor_after(row, last);
}

std::size_t ScreenWriter::drawing_bytes(const std::vector<Span>& spans,
                                        std::optional<std::uint8_t> sgr) const {
  std::size_t size = 0;
  std::optional<Position> at;
  for (const Span& span : spans) {
    size += move_cursor_size(at, span.row, span.first, place_);
    const platform::Cell* cells = wanted_.row_cells(span.row);
    for (int col = span.first; col <= span.last; ++col)
      size += codes_.cell_size(cells[col - 1], sgr);
    at = cursor_after(span.row, span.last);
  }
  return size;
}

void ScreenWriter::draw_cursor(std::string& out, bool cells_drawn) {
  const platform::Cursor& want = wanted_cursor_;
  bool placeable =
      want.row >= place_.first_row && want.row <= kRows && want.col >= 1 && want.col <= kCols;
  bool visible = want.visible && placeable;
  platform::Cursor target = visible ? want : platform::Cursor{false};
  bool same = shown_cursor_ && shown_cursor_->visible == target.visible &&
              (!visible || (shown_cursor_->row == want.row && shown_cursor_->col == want.col));
  if (same && !cells_drawn) return;
  if (visible) {
    move_cursor(out, at_, want.row, want.col, place_);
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
  std::vector<std::string> lines = wrap(too_small_message(rows_, cols_), cols_);
  for (const std::string& keys : wrap(std::string(kTooSmallKeys), cols_)) lines.push_back(keys);
  int row = 1;
  for (const std::string& line : lines) {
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

}  // namespace talveron::terminal
