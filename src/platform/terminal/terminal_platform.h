#pragma once
// The real platform: the display, keyboard, speaker, clock and free-memory figure over the
// process's terminal. Constructing it puts the terminal into the program's modes and detects the
// key reporting the terminal offers; destroying it (also when platform::ProgramExit unwinds to
// main) puts the terminal back.
//
// Keyboard: keys are decoded as they arrive and queued; while the terminal is smaller than the
// display the queue is held (peek sees nothing, wait does not return for it) and the keys are
// delivered once the terminal is large enough again. The queue holds kMaxQueuedKeys keys; while
// it is full the terminal is not read, so that keys sent ahead (a held key) wait in the
// terminal's buffer instead of being lost. Three keys act here, as the terminal's own keys would
// with signals on, and are not queued: Ctrl+C ends the program from the keyboard waits on any
// screen, as SIGINT would (ProgramExit{128 + SIGINT, SIGINT}: every screen and file closed on the
// way out, the terminal restored); Ctrl+Z suspends it as a shell job, and on resume the waits
// redraw the screen and go on waiting; Ctrl+Q ends it with status 0 (as the stop window's Ctrl+Q)
// while the too-small message is up, and is an ordinary key elsewhere. So that Ctrl+C and Ctrl+Q
// are seen at the message, the terminal is read on past a full queue while it is too small, and
// the keys beyond the queue are then lost with a beep.
// The waits use poll(2) on the terminal and the signal pipe, so a waiting program uses no
// processor. They handle resizes and resumes (redrawing by themselves) and throw
// platform::ProgramExit{128 + sig, sig} for SIGTERM, SIGHUP, SIGINT and SIGQUIT, and for a
// terminal that hung up (as SIGHUP); main then ends by re-raising the signal with its default
// action.

#include <cstdint>
#include <deque>
#include <string>

#include "platform/platform.h"
#include "platform/terminal/host_services.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminal_look.h"
#include "platform/terminal/terminal_session.h"

namespace talveron::terminal {

struct TerminalOptions {
  ColourMode colours = ColourMode::kSixteen;
  Charset charset = Charset::kUtf8;
  // How long start-up waits for the terminal's answers to its queries (key reporting, modes).
  int probe_timeout_ms = 500;
};

// Options for the process's own terminal: no colour when NO_COLOR is set and not empty, else
// 24-bit colour when COLORTERM announces it; ASCII only when the locale (LC_ALL, LC_CTYPE, LANG)
// does not name UTF-8.
TerminalOptions options_from_environment();

class TerminalPlatform final : public platform::Display,
                               public platform::Keyboard,
                               public platform::Speaker,
                               public platform::Clock,
                               public platform::FreeMemory {
 public:
  // The process's terminal (TerminalDevice::open_process_terminal); throws TerminalError.
  explicit TerminalPlatform(TerminalOptions options = options_from_environment());
  // A given terminal (tests use a pseudo-terminal).
  TerminalPlatform(TerminalDevice device, TerminalOptions options);
  ~TerminalPlatform() override = default;

  platform::Platform platform() { return {*this, *this, *this, *this, *this}; }

  void present(const platform::Frame& frame, const platform::Cursor& cursor) override;
  // Kept for the next present, which may move the terminal's lines instead of drawing them.
  void scrolled(int row, int col, int rows, int cols, int count) override {
    writer_.scrolled(row, col, rows, cols, count);
  }
  // Drawn under the display by the next present, in a terminal with a row to spare.
  void set_key_line(const platform::KeyLine& line) override { writer_.set_key_line(line); }

  int peek() override;
  bool wait(int timeout_ms) override;
  int read() override;

  // Rings the terminal's bell at once (a terminal bell has no pitch or length); below 100 Hz,
  // nothing, and the program does not wait for the silence.
  void beep(int hz, int centiseconds) override;

  std::int32_t time_of_day() override { return clock_.time_of_day(); }
  std::int64_t monotonic_ms() override { return clock_.monotonic_ms(); }
  std::int64_t free_bytes() override { return memory_.free_bytes(); }

  // Whether start-up found the kitty keyboard protocol (else modifyOtherKeys was asked for).
  bool kitty_keys() const { return kitty_keys_; }

 private:
  static constexpr std::size_t kMaxQueuedKeys = 4096;

  void detect_terminal(int timeout_ms);
  void handle_notices(bool may_end);
  bool read_input(int timeout_ms);
  void decode_pending();
  bool key_ready() const;
  void end_if_asked();

  TerminalDevice device_;
  TerminalSession session_;
  ScreenWriter writer_;
  KeyDecoder decoder_;
  HostClock clock_;
  HeapFreeMemory memory_;
  std::deque<int> keys_;
  bool kitty_keys_ = false;
  bool kitty_answered_ = false;
  bool attributes_answered_ = false;
  ModeStates found_modes_;      // as the terminal reported them at start-up
  int ending_key_ = 0;          // Ctrl+C, or Ctrl+Q typed at the too-small message; 0 when none
  bool suspend_asked_ = false;  // Ctrl+Z
};

}  // namespace talveron::terminal
