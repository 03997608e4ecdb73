#pragma once
// A small terminal emulator for tests: it applies terminal output to a grid of cells and keeps
// the modes the terminal backend uses, so tests compare what a terminal would show instead of
// raw bytes. It understands cursor positioning (CUP), erase display (ED 2), SGR (0, 1 bold, 5,
// 7 reverse, the 16 colours, 24-bit colours), UTF-8 text, the DEC private modes, kitty's flag
// stack, modifyOtherKeys, the keypad's mode (ESC = and ESC >, kept as mode 66), mode queries
// (DECRQM, whose answers it keeps for the test to type back), and line moves as xterm makes them:
// the scroll region (DECSTBM, CSI t;b r, CSI r for the whole screen; both send the cursor home),
// line feed and index (LF, ESC D) and reverse index (ESC M), which move the region's lines at its
// bottom and top rows and erase the freed line in the pen's colours. Anything else (an unknown
// sequence, another raw control byte, malformed UTF-8) is recorded as a problem; the writer must
// cause none. Bold and reverse video have no PC form: frame() records a problem for a cell in them
// (only the writer without colour may use them).

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/scripted/terminal_view.h"
#include "sgr.h"

namespace talveron::terminal {

using EmulatedColour = sgr::Colour;

struct EmulatedCell {
  char32_t ch = U' ';
  EmulatedColour fg;
  EmulatedColour bg;
  bool blink = false;
  bool bold = false;
  bool reverse = false;
  friend bool operator==(const EmulatedCell&, const EmulatedCell&) = default;
};

class GridEmulator {
 public:
  GridEmulator(int rows = platform::kRows, int cols = platform::kCols);

  void apply(std::string_view bytes);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  const EmulatedCell& cell(int row, int col) const;  // 1-based
  // Fills every cell with ch in default colours (to see which cells output touches).
  void fill(char32_t ch);

  // The top-left 25 x 80 cells as a frame: characters back through code page 437, colours back
  // to PC attributes (default colours as light grey on black). Problems go to problems().
  platform::Frame frame();
  // Every cell of the grid so, the terminal's whole view.
  scripted::TerminalView view();
  std::u32string row_text(int row) const;

  bool cursor_visible() const { return mode(25); }
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  // DEC private mode n (?n h / ?n l); modes never set read as in their xterm default.
  bool mode(int n) const;
  int kitty_flags_depth() const { return static_cast<int>(kitty_stack_.size()); }
  int modify_other_keys() const { return modify_other_keys_; }
  int bells() const { return bells_; }
  // How often a synchronized update (CSI ?2026l) was ended that had not been begun.
  int unbegun_update_ends() const { return unbegun_update_ends_; }
  // Modes the terminal answers a query for as not known; setting one is a problem.
  void not_knowing(int mode) { unknown_modes_.insert(mode); }
  // The answers to the mode queries since the last call.
  std::string take_answers() { return std::exchange(answers_, {}); }
  int region_top() const { return top_; }
  int region_bottom() const { return bottom_; }
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  void csi(std::string_view params, char final_byte);
  void sgr(std::string_view params);
  void put(char32_t ch);
  void index();
  void reverse_index();
  void scroll_region(int from, int to, int by);  // row r takes row r + by, the rest erased
  void problem(std::string what);
  platform::Cell pc_cell(int row, int col);

  int rows_;
  int cols_;
  std::vector<EmulatedCell> grid_;
  int row_ = 1;
  int col_ = 1;
  int top_ = 1;  // the scroll region
  int bottom_;
  sgr::Pen pen_;
  std::map<int, bool> modes_;
  std::vector<int> kitty_stack_;
  int modify_other_keys_ = 0;
  int bells_ = 0;
  int unbegun_update_ends_ = 0;
  std::set<int> unknown_modes_;
  std::string answers_;
  std::string pending_;  // an escape sequence or UTF-8 character cut by the end of a write
  std::vector<std::string> problems_;
};

// Code page 437 byte 0x00 shows as a blank: the frame (or view) a terminal can show for this one.
platform::Frame as_shown(platform::Frame frame);
scripted::TerminalView as_shown(scripted::TerminalView view);

}  // namespace talveron::terminal
