#pragma once
// Turns the frames the screen model composes into terminal output. It remembers what the
// terminal shows and sends only the cells that changed (one span per run of changes in a row),
// the cursor as asked, and everything again after a resize or when the terminal's contents are
// lost (resume). A pure object: it returns the bytes to write.
//
// Cursor moves (cursor_moves.h): the first of an output goes by position (CUP); the later ones
// are the shortest of CUP and a few line feeds with a move along the row, from where the last
// cells left the cursor.
//
// Each cell goes out in the terminal's look (cell_output.h: its colours or none, UTF-8 or
// ASCII), so no cell byte ever reaches the terminal as a control. A frame's update is wrapped in
// synchronized output (CSI ?2026h/l). Autowrap is off (the session's doing), so the last cell
// can be written.
//
// The display lies where display_layout.h puts it: centred in a larger terminal, the key line on
// the row under it, the rest blank; in a terminal of exactly 24 rows, display rows 2 to 25. A
// smaller terminal gets a message saying what is needed and which keys end the program instead;
// the last frame is kept and shown whole once the terminal is large enough again. The key line
// is drawn as a 26th display row: only its cells that changed are sent, so a key line that stays
// the same costs nothing.
//
// Scroll hints (a list moving a line) let it move the terminal's lines instead of drawing them
// all again (line_moves.h): the terminal moves whole rows inside a scroll region, so the writer
// moves its copy of the shown cells the same way, counts the freed lines as unknown, and then
// diffs as always. It follows a hint only when that is estimated to send less; the frame stays
// the whole truth.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display_layout.h"
#include "platform/platform.h"
#include "platform/terminal/cell_output.h"
#include "platform/terminal/cursor_moves.h"
#include "platform/terminal/line_moves.h"
#include "platform/terminal/terminal_look.h"

namespace talveron::terminal {

// The smallest terminal the display fits in: 80 x 24, display row 1 left out.
using platform::kFewestRows;

// "Talveron needs a terminal of at least 80 x 24; this one is 70 x 20."
std::string too_small_message(int rows, int cols);
// The line under it: the keys that end the program from the message.
inline constexpr std::string_view kTooSmallKeys = "Ctrl+C or Ctrl+Q ends Talveron.";

// A run of cells of one row that the writer draws.
struct Span {
  int row;
  int first;
  int last;
};

// What the writer draws: the display's cells, and the key line as display row 26.
struct DrawnCells {
  platform::Frame frame{};
  platform::KeyLine key_line{};

  // The cells of a row, from column 1.
  const platform::Cell* row_cells(int row) const {
    return row == platform::kKeyLineRow ? key_line.data() : &frame.at(row, 1);
  }
  const platform::Cell& at(int row, int col) const {
    return row == platform::kKeyLineRow ? key_line[static_cast<std::size_t>(col - 1)]
                                        : frame.at(row, col);
  }
  platform::Cell& at(int row, int col) {
    return row == platform::kKeyLineRow ? key_line[static_cast<std::size_t>(col - 1)]
                                        : frame.at(row, col);
  }
};

class ScreenWriter {
 public:
  explicit ScreenWriter(ColourMode mode, Charset charset = Charset::kUtf8)
      : codes_(mode, charset) {}

  // The terminal's size (rows, columns); the next output redraws everything.
  void resize(int rows, int cols);
  // The terminal's contents are unknown; the next output redraws everything.
  void invalidate();
  // Whether the display fits in the terminal (all of it, or rows 2 to 25 in 24 rows).
  bool fits() const { return place_.fits; }
  // The first display row the terminal shows: 2 in a terminal of 24 rows, else 1.
  int first_row() const { return place_.first_row; }
  // Where the terminal shows the display and whether it shows the key line.
  const platform::Placement& placement() const { return place_; }

  // Bytes that make the terminal show frame and cursor, with the key line last set (empty when
  // it already does).
  std::string present(const platform::Frame& frame, const platform::Cursor& cursor);
  // The key line for the next output and the ones after it; a writer starts with a blank one.
  void set_key_line(const platform::KeyLine& line) { wanted_.key_line = line; }
  // Bytes that show the last frame again after resize() or invalidate(); empty when nothing
  // needs drawing.
  std::string refresh();
  // The lines of a rectangle of the next frame moved count lines up (> 0) or down (< 0) since
  // the last one (platform::Display::scrolled); kept for the next output.
  void scrolled(int row, int col, int rows, int cols, int count);

 private:
  void draw(std::string& out);
  void follow_moves(std::string& out);
  void draw_all(std::string& out);
  void draw_changes(std::string& out);
  void hide_cursor_to_draw(std::string& out);
  void draw_span(std::string& out, int row, int first, int last);
  // The cursor move and the cells of wanted_ from first to last in row, the terminal drawing
  // with sgr and its cursor at `at` before (and after).
  void append_cells(std::string& out, int row, int first, int last,
                    std::optional<std::uint8_t>& sgr, std::optional<Position>& at) const;
  // How many bytes append_cells would send for the spans, from an unknown cursor position.
  std::size_t drawing_bytes(const std::vector<Span>& spans, std::optional<std::uint8_t> sgr) const;
  void draw_cursor(std::string& out, bool cells_drawn);
  void draw_message(std::string& out);

  CellCodes codes_;
  int rows_ = platform::kRows;
  int cols_ = platform::kCols;
  platform::Placement place_ = platform::placement_in(platform::kRows, platform::kCols);
  bool full_redraw_ = true;     // the terminal's contents are unknown
  bool message_shown_ = false;  // the too-small message is on the terminal
  bool have_frame_ = false;
  DrawnCells wanted_;  // the last frame asked for, and the key line
  platform::Cursor wanted_cursor_;
  DrawnCells shown_;             // what the terminal shows (valid unless full_redraw_)
  RowFlags row_unknown_{};       // rows of shown_ freed by a line move
  std::vector<LineMove> moves_;  // the hints since the last output
  // What still differs between shown_ and wanted_, and the same after a line move (kept from
  // one output to the next only for their room).
  std::vector<Span> spans_;
  std::vector<Span> spans_moved_;
  std::optional<platform::Cursor> shown_cursor_;
  // The attribute the terminal draws with, when known (without colour: the look, see
  // cell_output.h).
  std::optional<std::uint8_t> sgr_;
  std::optional<Position> at_;  // the cursor while an output is made, when known
};

}  // namespace talveron::terminal
