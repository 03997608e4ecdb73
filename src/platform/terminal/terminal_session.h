#pragma once
// A terminal session: the terminal in the program's modes for the session's lifetime, and back
// as it was afterwards on every way out (see terminal_signals.h for the signals).
//
// Program modes: raw input (no echo, no line editing, no signals from keys, no flow control, no
// CR/NL translation), the alternate screen, bracketed paste, metaSendsEscape (Alt as an ESC
// prefix), the keypad in application mode (so that st sends CSI 2~ and CSI 3~ for Ins and Del),
// autowrap off, the cursor hidden until a frame places it, and the key reporting chosen after
// start-up detection (kitty's disambiguate flag, or xterm's modifyOtherKeys level 2).
//
// Leaving ends only what was begun and puts each mode back as it was found: start-up asks the
// terminal for the modes' states (DECRQM, CSI ? mode $ p), and a mode the terminal reported set
// is left set, one it reported reset is reset, one it does not know or cannot change is never
// sent; where it did not answer, the mode goes back to its usual value. A synchronized update
// (CSI ?2026h) is ended when leaving only while one is open.

#include <termios.h>

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_signals.h"

namespace talveron::terminal {

// No terminal, or one that cannot be put into the program's modes.
class TerminalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file descriptors of the process's terminal: standard input and output when both are
// terminals, else /dev/tty (opened here, closed by the destructor).
class TerminalDevice {
 public:
  static TerminalDevice open_process_terminal();  // throws TerminalError
  TerminalDevice(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}
  TerminalDevice(TerminalDevice&& other) noexcept;
  TerminalDevice& operator=(TerminalDevice&&) = delete;
  ~TerminalDevice();

  int in_fd() const { return in_fd_; }
  int out_fd() const { return out_fd_; }

 private:
  int in_fd_;
  int out_fd_;
  bool owned_ = false;
};

struct TerminalSize {
  int rows = 0;
  int cols = 0;
};

// The states the terminal reported for DEC private modes (DECRPM, CSI ? mode ; state $ y): 0
// not known, 1 set, 2 reset, 3 always set, 4 always reset. A mode it did not answer for is
// missing.
using ModeStates = std::map<int, int>;

enum class KeyReporting { kKitty, kModifyOtherKeys };

class TerminalSession {
 public:
  // Puts the terminal's input into raw mode; the screen is left alone until enter(). Throws
  // TerminalError when in_fd is no terminal.
  TerminalSession(int in_fd, int out_fd);
  // Leaves the program's modes and puts the saved termios back.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The queries for the states of the modes the session changes, to be sent before enter().
  static std::string mode_queries();
  // Enters the program's modes, once, given what the terminal reported of them, with the key
  // reporting chosen after detection: kitty's flag 1 pushed (popped when leaving), or
  // modifyOtherKeys level 2 (reset when leaving).
  void enter(const ModeStates& found, KeyReporting reporting);

  // Stops the program as a shell job (the whole process group, as the terminal's suspend key
  // would), the terminal restored meanwhile; returns once it is resumed, in the program's modes
  // again with a notice to redraw.
  void suspend();

  TerminalSize size() const;
  // Writes all of bytes (the terminal may take them in pieces).
  void write(std::string_view bytes);

  int input_fd() const { return in_fd_; }
  int notice_fd() const { return signals_.notice_fd(); }
  SignalNotices take_notices() { return signals_.take_notices(); }

 private:
  int in_fd_;
  int out_fd_;
  termios saved_modes_;
  SignalHandling signals_;
};

}  // namespace talveron::terminal
