/*
 * Forks twice and then drives the result from the test's side. The constructor opens the terminal
 * pair and starts a leader, which starts the program; it then holds the program at a "go" line
 * until the original modes are saved, and answers its start-up queries. From then on output comes
 * in through read_some(), which feeds the transcript and the emulator alike, and the waits poll
 * one of these or the process state. The ending travels back as the leader's exit status, decoded
 * by wait_end().
 */
#include "pty_program.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace talveron::terminal {
namespace {

// The limit for one whole wait, not for one read: each wait that uses it sets its own deadline at
// the start.
constexpr int kReadTimeoutMs = 10'000;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// In the program's process: ends as main() does.
int run_like_main(const PtyProgram::Body& body) {
  try {
    TerminalOptions options;
    options.probe_timeout_ms = 5000;
    TerminalPlatform platform(TerminalDevice(STDIN_FILENO, STDOUT_FILENO), options);
    body(platform);
    return 0;
  } catch (const platform::ProgramExit& exit) {
    // Unwinding has already destroyed the platform here, so its clean-up comes before the signal
    // ends the process.
    if (exit.signal) {
      ::signal(exit.signal, SIG_DFL);
      ::raise(exit.signal);
    }
    return exit.status;
  }
}

[[noreturn]] void program_process(const PtyProgram::Body& body) {
  ::setpgid(0, 0);
  ::signal(SIGHUP, SIG_DFL);
  rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  while (::tcgetpgrp(STDIN_FILENO) != ::getpid()) ::usleep(1000);  // the leader hands it over
  char go[8];
  // Reading only once in the foreground matters: a read from a background group would bring
  // SIGTTIN.
  if (::read(STDIN_FILENO, go, sizeof go) <= 0) ::_exit(90);  // the test's "go" line
  ::_exit(run_like_main(body));
}

// The session leader: starts the program in the foreground and ends with its ending (a signal
// as 100 + signal).
[[noreturn]] void leader_process(const PtyProgram::Body& body) {
  ::signal(SIGHUP, SIG_IGN);
  ::signal(SIGTTOU, SIG_IGN);
  // The ignored SIGHUP lets the leader outlive a hang-up and still report the ending. The fork
  // inherits it, which is why the program sets it back to the default.
  pid_t program = ::fork();
  if (program < 0) ::_exit(91);
  // Parent and child both call setpgid, so the group exists whichever of them runs first.
  if (program == 0) program_process(body);
  ::setpgid(program, program);
  ::tcsetpgrp(STDIN_FILENO, program);
  int status = 0;
  // Without WUNTRACED a stopped program does not end this wait.
  while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
  }
  ::_exit(WIFSIGNALED(status) ? 100 + WTERMSIG(status) : WEXITSTATUS(status));
}

}  // namespace

PtyProgram::PtyProgram(Body body, KeyReporting reporting)
    : PtyProgram(std::move(body), Terminal{.reporting = reporting}) {}

PtyProgram::PtyProgram(Body body, Terminal terminal) {
  terminal_.apply(terminal.modes_set);
  for (int mode : terminal.unknown_modes) terminal_.not_knowing(mode);
  winsize size{25, 80, 0, 0};
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) fail("openpty");
  leader_ = ::fork();
  if (leader_ < 0) fail("fork");
  if (leader_ == 0) {
    ::close(master_);
    // The master was closed first so that the test holds the only descriptor of it; otherwise
    // close_terminal() would not hang up.
    if (::login_tty(slave_) != 0) ::_exit(92);
    leader_process(body);
  }
  // The program waits for "go" in the terminal's original modes; take them first.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
  // The foreground group moves from none to the leader's to the program's. A group's id is its
  // first process's pid, so program_ serves as both.
  while ((program_ = ::tcgetpgrp(master_)) == leader_ || program_ <= 0) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("no program started");
    ::usleep(1000);
  }
  original_ = current_modes();
  type("go\n");
  read_until("\x1b[c");  // the last of the start-up queries
  std::string answers = terminal.reporting == KeyReporting::kKitty ? "\x1b[?0u" : "";
  const std::string modes = terminal_.take_answers();
  if (terminal.answers_mode_queries) answers += modes;
  type(answers + "\x1b[?62;22c");
}

PtyProgram::~PtyProgram() {
  // After wait_end() leader_ is -1, so no signal goes to pids that may have been reused. The
  // negative pid kills the program's whole group.
  if (leader_ > 0) {
    ::kill(-program_, SIGKILL);
    ::kill(leader_, SIGKILL);
    ::waitpid(leader_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

bool PtyProgram::read_some(int timeout_ms) {
  // After close_terminal() the descriptor is -1, which poll ignores: the call just waits out its
  // timeout and returns false.
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return false;
  char buf[4096];
  ssize_t n = ::read(master_, buf, sizeof buf);
  if (n <= 0) return false;
  transcript_.append(buf, static_cast<std::size_t>(n));
  terminal_.apply(std::string_view(buf, static_cast<std::size_t>(n)));
  return true;
}

std::size_t PtyProgram::occurrences(std::string_view text, std::string_view marker) {
  std::size_t count = 0;
  for (std::size_t pos = text.find(marker); pos != std::string_view::npos;
       pos = text.find(marker, pos + 1))
    ++count;
  return count;
}

void PtyProgram::read_until(std::string_view marker, int count) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
  // Earlier output counts too: if a marker has been read once, waiting for a new one takes a count
  // of 2. Searching the whole transcript also finds a marker split between two reads.
  while (occurrences(transcript_, marker) < static_cast<std::size_t>(count)) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the program never wrote the expected output");
    read_some(100);
  }
}

void PtyProgram::read_frames(int count) {
  constexpr std::string_view kBegin = "\x1b[?2026h";
  constexpr std::string_view kEnd = "\x1b[?2026l";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
  for (;;) {
    std::size_t last_begin = transcript_.rfind(kBegin);
    // With begin, end, begin read and a count of 2, the number is reached but the last frame is
    // still open, so reading goes on.
    bool finished =
        last_begin != std::string::npos && transcript_.find(kEnd, last_begin) != std::string::npos;
    if (occurrences(transcript_, kBegin) >= static_cast<std::size_t>(count) && finished) return;
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the program never drew the expected frames");
    read_some(100);
  }
}

void PtyProgram::read_available() {
  while (read_some(0)) {
  }
}

void PtyProgram::type(std::string_view bytes) {
  if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    fail("write to the terminal");
}

void PtyProgram::signal(int sig) const { ::kill(program_, sig); }

void PtyProgram::wait_stopped() {
  // The program is the leader's child, not ours: watch its state instead of waitpid.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
  std::string path = "/proc/" + std::to_string(program_) + "/stat";
  for (;;) {
    // A failed open or parse leaves '?', which counts as not stopped yet.
    char state = '?';
    if (FILE* f = std::fopen(path.c_str(), "r")) {
      int pid;
      char name[256];
      if (std::fscanf(f, "%d %255s %c", &pid, name, &state) != 3) state = '?';
      std::fclose(f);
    }
    if (state == 'T') break;
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("never stopped");
    read_some(1);  // what it writes on the way, which may not fit the terminal's buffer
  }
  read_available();
}

ProgramEnd PtyProgram::wait_end() {
  int status = 0;
  for (;;) {  // reading meanwhile: what the program writes on its way out may not fit the buffer
    pid_t ended = ::waitpid(leader_, &status, WNOHANG);
    if (ended == leader_ || (ended < 0 && errno != EINTR)) break;
    read_some(1);
  }
  // Tells the destructor that the leader is already reaped.
  leader_ = -1;
  read_available();
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
  // SIGTERM, 15, arrives as 115 and gives {true, 15}. The set-up failures 90 to 92 stay below the
  // range and come out as plain statuses, as does 255 for a leader that was itself killed.
  if (code > 100 && code < 100 + NSIG) return {true, code - 100};
  return {false, code};
}

void PtyProgram::close_terminal() {
  ::close(master_);
  ::close(slave_);
  master_ = slave_ = -1;
}

void PtyProgram::resize(int rows, int cols) {
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
  // Linux signals only a changed size, so asking for 25 by 80 right after the start sends nothing.
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) fail("resize");
}

termios PtyProgram::current_modes() const {
  // Stays all zeros if the call fails, as it does once the terminal is closed.
  termios t{};
  ::tcgetattr(master_, &t);
  return t;
}

bool same_modes(const termios& a, const termios& b) {
  // Compared field by field, which leaves out c_line and the separate speed fields.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace talveron::terminal
