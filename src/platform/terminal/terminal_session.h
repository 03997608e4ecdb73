#pragma once
// A terminal session: the terminal in the program's modes for the session's lifetime, and back
// as it was afterwards on every way out (see terminal_signals.h for the signals).
//
// Program modes: raw input (no echo, no line editing, no signals from keys, no flow control, no
// CR/NL translation), the alternate screen, bracketed paste, metaSendsEscape (Alt as an ESC
// prefix), autowrap off, the cursor hidden until a frame places it, and the key reporting chosen
// after start-up detection (kitty's disambiguate flag, or xterm's modifyOtherKeys level 2).

#include <termios.h>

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

class TerminalSession {
 public:
  // Enters the program's modes on the terminal; throws TerminalError when in_fd is no terminal.
  TerminalSession(int in_fd, int out_fd);
  // Leaves them and puts the saved termios back.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Key reporting, chosen once after detection: pushes kitty's flag 1 (popped when leaving), or
  // asks for modifyOtherKeys level 2 (reset when leaving).
  void use_kitty_keys();
  void use_modify_other_keys();

  TerminalSize size() const;
  // Writes all of bytes (the terminal may take them in pieces).
  void write(std::string_view bytes) const;

  int input_fd() const { return in_fd_; }
  int notice_fd() const { return signals_.notice_fd(); }
  SignalNotices take_notices() { return signals_.take_notices(); }

 private:
  void update_sequences();

  int in_fd_;
  int out_fd_;
  termios saved_modes_;
  std::string key_mode_enter_;
  std::string key_mode_leave_;
  SignalHandling signals_;
};

}  // namespace talveron::terminal
