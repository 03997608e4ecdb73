/*
 * Installs one session's signal handlers and keeps in a single static state what they need to take
 * the terminal out of the program's modes and back. The constructor fills that state and hooks the
 * signals, and set_sequences later supplies the mode bytes. Handlers for stops and fatal signals
 * restore the terminal themselves; the others put the signal number on a pipe, which take_notices
 * turns into flags for ordinary code. The in_program_mode flag lets a handler, an explicit restore
 * and the destructor all ask to leave, with only the first one writing.
 */
#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace talveron::terminal {
namespace {

constexpr int kNoticeSignals[] = {SIGWINCH, SIGCONT};
constexpr int kTerminateSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The buffers are fixed arrays so that a handler finds the bytes ready without allocating;
// copy_sequence refuses anything longer.
constexpr std::size_t kMaxSequence = 256;

// The process-wide state (see the header). Written by the session with signals blocked; read
// by the handlers.
struct ProcessState {
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t in_program_mode = 0;
  // Stays set until the next session starts; taking the notices does not clear it.
  volatile sig_atomic_t terminate_signal = 0;
  volatile sig_atomic_t update_open = 0;
  int tty_fd = -1;
  int pipe_read = -1;
  int pipe_write = -1;
  termios saved{};
  termios raw{};
  char enter[kMaxSequence] = {};
  std::size_t enter_length = 0;
  char leave[kMaxSequence] = {};
  std::size_t leave_length = 0;
  struct sigaction previous[NSIG] = {};
  std::terminate_handler previous_terminate = nullptr;
};

ProcessState state;

// Carries on after a partial write or EINTR. Other errors, EAGAIN included, end it, so a handler
// does not spin on a terminal that is gone.
void write_all(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

constexpr char kUpdateBegin[] = "\x1b[?2026h";
constexpr char kUpdateEnd[] = "\x1b[?2026l";

// Async-signal-safe: write(2) and tcsetattr only.
void leave_program_mode() {
  if (!state.in_program_mode) return;
  // Cleared before the first byte goes out, so a fatal signal arriving in the middle does not send
  // the sequence a second time.
  state.in_program_mode = 0;
  if (state.update_open) write_all(state.tty_fd, kUpdateEnd, sizeof kUpdateEnd - 1);
  write_all(state.tty_fd, state.leave, state.leave_length);
  ::tcsetattr(state.tty_fd, TCSANOW, &state.saved);
}

void enter_program_mode() {
  if (state.in_program_mode) return;
  ::tcsetattr(state.tty_fd, TCSANOW, &state.raw);
  // The reverse of leaving: both sequences are sent while the raw termios is in force.
  write_all(state.tty_fd, state.enter, state.enter_length);
  if (state.update_open) write_all(state.tty_fd, kUpdateBegin, sizeof kUpdateBegin - 1);
  state.in_program_mode = 1;
}

// Puts errno back because the interrupted code may be about to test it. The pipe does not block:
// when it is full the byte is dropped, but the unread ones still wake the reader.
void post_notice(int sig) {
  int saved_errno = errno;
  char byte = static_cast<char>(sig);
  [[maybe_unused]] ssize_t n = ::write(state.pipe_write, &byte, 1);
  errno = saved_errno;
}

void die_by(int sig) {
  ::signal(sig, SIG_DFL);
  // A signal is blocked while its own handler runs, so without unblocking it the raise would stay
  // pending until the handler returned.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

void on_notice(int sig) { post_notice(sig); }

void on_terminate(int sig) {
  // After SIGTERM, a SIGINT lands here and the process dies by SIGINT, the second signal.
  if (state.terminate_signal != 0) {  // asked twice: the program did not get to a keyboard wait
    leave_program_mode();
    die_by(sig);
    return;
  }
  state.terminate_signal = sig;
  post_notice(sig);
}

void install(int sig, void (*handler)(int), int flags);

void on_stop(int sig) {
  int saved_errno = errno;
  leave_program_mode();
  die_by(sig);  // stops here until SIGCONT
  // die_by left the default action in place. Plain install is used because save_and_install would
  // overwrite the disposition saved for the destructor.
  install(SIGTSTP, on_stop, SA_RESTART);
  enter_program_mode();
  // Posted even if no SIGCONT came, as when the stop had no effect; a second notice from on_notice
  // merges with it in take_notices.
  post_notice(SIGCONT);
  errno = saved_errno;
}

void on_fatal(int sig) {
  leave_program_mode();
  die_by(sig);
}

void on_std_terminate() {
  leave_program_mode();
  if (state.previous_terminate) state.previous_terminate();
  // Reached if there is no previous handler or it returns. The SIGABRT handler then finds the
  // modes already left.
  std::abort();
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(sig, &action, nullptr);
}

void save_and_install(int sig, void (*handler)(int), int flags) {
  ::sigaction(sig, nullptr, &state.previous[sig]);
  install(sig, handler, flags);
}

// Blocks every signal the session handles for as long as it lives.
class BlockedSignals {
 public:
  BlockedSignals() {
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &old_);
  }
  // Restores the earlier mask rather than unblocking everything, so these nest: restore_terminal
  // inside the destructor leaves the signals blocked.
  ~BlockedSignals() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

// Holds back, for as long as it lives, the signals whose handlers may leave the program's modes
// while the program runs: a stop and the ends. The fatal signals stay open; they cannot wait.
class HeldWaysOut {
 public:
  HeldWaysOut() {
    sigset_t ways_out;
    sigemptyset(&ways_out);
    sigaddset(&ways_out, SIGTSTP);
    for (int sig : kTerminateSignals) sigaddset(&ways_out, sig);
    ::sigprocmask(SIG_BLOCK, &ways_out, &old_);
  }
  ~HeldWaysOut() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

void copy_sequence(std::string_view from, char* to, std::size_t& length) {
  if (from.size() > kMaxSequence) throw std::length_error("terminal mode sequence too long");
  std::memcpy(to, from.data(), from.size());
  length = from.size();
}

}  // namespace

SignalHandling::SignalHandling(int tty_fd, const termios& saved, const termios& raw) {
  if (state.active) throw std::logic_error("a terminal session is already active");
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::runtime_error(std::string("cannot create the signal pipe: ") + std::strerror(errno));
  BlockedSignals blocked;
  state.tty_fd = tty_fd;
  state.pipe_read = fds[0];
  state.pipe_write = fds[1];
  state.saved = saved;
  state.raw = raw;
  // Until set_sequences is called, leaving writes no mode bytes and only puts the saved termios
  // back.
  state.enter_length = state.leave_length = 0;
  state.terminate_signal = 0;
  state.update_open = 0;
  // Set before the session switches to raw, so a way out during that switch already restores the
  // saved termios.
  state.in_program_mode = 1;
  for (int sig : kNoticeSignals) save_and_install(sig, on_notice, SA_RESTART);
  for (int sig : kTerminateSignals) save_and_install(sig, on_terminate, SA_RESTART);
  save_and_install(SIGTSTP, on_stop, SA_RESTART);
  // With the handler reset on entry and the signal left unblocked, a repeat of the same fault
  // inside on_fatal kills the process instead of re-entering it.
  for (int sig : kFatalSignals) save_and_install(sig, on_fatal, SA_RESETHAND | SA_NODEFER);
  state.previous_terminate = std::set_terminate(on_std_terminate);
  state.active = 1;
}

SignalHandling::~SignalHandling() {
  BlockedSignals blocked;
  restore_terminal();
  // The old handlers return before the pipe closes, so a signal pending here cannot reach
  // on_notice with a closed descriptor.
  for (int sig : kNoticeSignals) ::sigaction(sig, &state.previous[sig], nullptr);
  for (int sig : kTerminateSignals) ::sigaction(sig, &state.previous[sig], nullptr);
  ::sigaction(SIGTSTP, &state.previous[SIGTSTP], nullptr);
  for (int sig : kFatalSignals) ::sigaction(sig, &state.previous[sig], nullptr);
  std::set_terminate(state.previous_terminate);
  ::close(state.pipe_read);
  ::close(state.pipe_write);
  state.pipe_read = state.pipe_write = state.tty_fd = -1;
  state.active = 0;
}

void SignalHandling::set_sequences(std::string_view enter, std::string_view leave) {
  BlockedSignals blocked;
  copy_sequence(enter, state.enter, state.enter_length);
  copy_sequence(leave, state.leave, state.leave_length);
}

void SignalHandling::set_update_open(bool open) { state.update_open = open ? 1 : 0; }

void SignalHandling::close_update(int fd, std::string_view rest,
                                  void (*write)(int, std::string_view)) {
  HeldWaysOut held;
  write(fd, rest);
  // Cleared while the signals are still held, so one that was pending sees the update closed.
  state.update_open = 0;
}

void SignalHandling::stop_job() { ::kill(0, SIGTSTP); }

void SignalHandling::restore_terminal() {
  BlockedSignals blocked;
  leave_program_mode();
}

int SignalHandling::notice_fd() const { return state.pipe_read; }

SignalNotices SignalHandling::take_notices() {
  SignalNotices notices;
  char bytes[64];
  ssize_t n;
  // Reads until the non-blocking pipe is empty; several resizes become one flag.
  while ((n = ::read(state.pipe_read, bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (bytes[i] == SIGWINCH) notices.resized = true;
      if (bytes[i] == SIGCONT) notices.resumed = true;
    }
  }
  // Taken from the state, not from the bytes, so each later call reports it again.
  notices.terminate_signal = state.terminate_signal;
  return notices;
}

}  // namespace talveron::terminal
