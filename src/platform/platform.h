#pragma once
// A model of the machine the program runs on: a text display of 25 rows by 80 columns with a
// colour attribute per cell (and a key line under it, where a terminal has the room), a keyboard
// that gives the key codes of platform/key_codes.h, a speaker, a clock and a figure for free
// working memory. The screen layer and the program reach them only through these interfaces; the
// terminal backend (platform/terminal) and the scripted platform for tests (platform/scripted)
// implement them.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace talveron::platform {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

// One display cell: a code page 437 character and a PC colour attribute (bits 0-3 foreground,
// bits 4-6 background, bit 7 blink).
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The whole display; rows and columns count from 1 as everywhere in the program.
struct Frame {
  std::array<Cell, std::size_t{kRows} * kCols> cells{};
  Cell& at(int row, int col) { return cells[index(row, col)]; }
  const Cell& at(int row, int col) const { return cells[index(row, col)]; }
  static std::size_t index(int row, int col) {
    return static_cast<std::size_t>(row - 1) * kCols + static_cast<std::size_t>(col - 1);
  }
  friend bool operator==(const Frame&, const Frame&) = default;
};

// The key line: one row of cells that says what the keys of the screen waiting for a key do. A
// display with a row to spare shows it under its 25 rows (display_layout.h); others leave it out.
using KeyLine = std::array<Cell, std::size_t{kCols}>;

struct Cursor {
  bool visible = false;
  int row = 1;
  int col = 1;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

class Display {
 public:
  virtual ~Display() = default;
  // Shows the frame and the cursor. The frame is complete: the display shows exactly it.
  virtual void present(const Frame& frame, const Cursor& cursor) = 0;
  // A hint: since the last present, the lines of the rectangle of rows from row and cols from
  // col moved count lines up (count > 0) or down (count < 0) in the frame, the lines freed
  // blanked (count 0 or beyond +-25 moves one line). The next frame is still the whole truth; a
  // display may use the hint to move lines itself instead of drawing them again.
  virtual void scrolled(int /*row*/, int /*col*/, int /*rows*/, int /*cols*/, int /*count*/) {}
  // The key line for this present and the ones after it, until another replaces it; a display
  // starts with a blank one. Given only when it changes, before the present that shows it.
  virtual void set_key_line(const KeyLine& /*line*/) {}
};

// Keys are the key codes of platform/key_codes.h.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The code of the key waiting to be read, 0 when none is waiting; the key stays waiting.
  virtual int peek() = 0;
  // Waits until a key is waiting or timeout_ms has passed (negative: no limit), without using
  // the processor meanwhile. True when a key is waiting.
  virtual bool wait(int timeout_ms) = 0;
  // Takes the waiting key, waiting for one first when none is there.
  virtual int read() = 0;
};

class Speaker {
 public:
  virtual ~Speaker() = default;
  // A tone of hz hertz for centiseconds hundredths of a second; below 100 Hz, silence.
  virtual void beep(int hz, int centiseconds) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Time of day: hundredths of a second since midnight, plus 1.
  virtual std::int32_t time_of_day() = 0;
  // Milliseconds on a clock that never goes back and does not roll over at midnight; waits are
  // measured on it.
  virtual std::int64_t monotonic_ms() = 0;
  // Lets ms milliseconds pass without using the processor.
  virtual void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

class FreeMemory {
 public:
  virtual ~FreeMemory() = default;
  // Free working memory in bytes.
  virtual std::int64_t free_bytes() = 0;
};

struct Platform {
  Display& display;
  Keyboard& keyboard;
  Speaker& speaker;
  Clock& clock;
  FreeMemory& memory;
};

// Thrown to end the program at once from wherever it is (the stop window's quit keys, a
// terminating signal). main() catches it after every screen and file has been closed and the
// terminal restored, writes the farewell (if any) to stderr, and ends with the status (or, for a
// signal, by that signal).
//
// An exception, not a result every procedure passes up: the quit keys are read deep inside
// nested screens (a stop window over the form over a list over the menu), and each of those
// frames holds an open screen or file whose destructor must run on the way out: the screens
// put back what they covered, the files write their keys and release their locks. Unwinding
// does exactly that, in order, without a check after every call of every procedure.
struct ProgramExit {
  int status = 0;
  int signal = 0;
  std::string farewell = {};  // lines for stderr once the terminal is back, each ending in \n
};

}  // namespace talveron::platform
