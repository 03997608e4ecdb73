#pragma once
// The process-wide part of a terminal session: signal handlers and what they need. This is the
// program's one piece of mutable process-wide state, kept here on purpose: a signal handler can
// reach nothing else. It holds the terminal's file descriptor, the saved and the raw termios, the
// bytes that leave and re-enter the program's terminal modes, and a self-pipe. Everything else
// belongs to the session object.
//
// What each signal does while a session is active:
//  - SIGWINCH, SIGCONT: a notice on the self-pipe (the keyboard wait redraws).
//  - SIGTERM, SIGHUP, SIGINT, SIGQUIT: a notice; the keyboard wait then throws
//    platform::ProgramExit{128 + sig, sig} so the program unwinds through main, closing its files.
//    A second one before that happens restores the terminal and ends the process at once.
//  - SIGTSTP: restores the terminal, stops; on resume re-enters the program's modes and posts a
//    notice so that the screen is redrawn whole. The suspend key (stop_job) comes this way too.
//  - SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT: restores the terminal (write(2) and tcsetattr
//    only) and dies by the same signal.
//  - std::terminate (an uncaught exception): restores the terminal, then the previous handler.

#include <termios.h>

#include <string_view>

namespace talveron::terminal {

struct SignalNotices {
  bool resized = false;
  bool resumed = false;
  int terminate_signal = 0;  // 0: none
};

// Owns the process's signal handling for one session; at most one exists at a time.
class SignalHandling {
 public:
  // Installs the handlers for the terminal tty_fd, whose modes are saved (to restore) and raw
  // (the program's). The terminal counts as in the program's modes from here on.
  SignalHandling(int tty_fd, const termios& saved, const termios& raw);
  ~SignalHandling();
  SignalHandling(const SignalHandling&) = delete;
  SignalHandling& operator=(const SignalHandling&) = delete;

  // The bytes that put the terminal into the program's modes and out of them again.
  void set_sequences(std::string_view enter, std::string_view leave);
  // Whether a synchronized update (CSI ?2026h) is open on the terminal: leaving the program's
  // modes then ends it first, and entering them again begins it anew for the rest of the frame.
  void set_update_open(bool open);
  // Writes the rest of an open update, from its end on, with write(fd, rest), and counts
  // the update closed once that returns. Stops and ends are held back meanwhile, so a way out
  // finds the end either unwritten with the update open, or written with it closed: never an end
  // written twice.
  void close_update(int fd, std::string_view rest, void (*write)(int, std::string_view));
  // Leaves the program's modes now (idempotent): the leave bytes, then the saved termios.
  void restore_terminal();
  // Stops the process group with SIGTSTP, as the terminal's suspend key would; returns when
  // the process is resumed (or at once where the shell has no job control).
  void stop_job();
  // The read end of the self-pipe: readable when a notice is waiting.
  int notice_fd() const;
  // Takes the notices that arrived since the last call.
  SignalNotices take_notices();
};

}  // namespace talveron::terminal
