/*
 * Runs a program in a private, detached tmux server and lets a test type into it and read its
 * screen. Each tmux command is a short child process started by run, whose output the methods
 * parse. The constructor starts the server and the program under a shell wrapper, which writes the
 * exit status to a file that wait_for_exit polls. capture stores its grid in last_, and the
 * waiting methods repeat captures until a condition holds or time runs out, so a failure can print
 * the last screen seen.
 */
#include "tmux_session.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace talveron::e2e {
namespace {

constexpr int kPollIntervalMs = 20;

struct Result {
  // Stays -1 if the command could not be started.
  int status = -1;
  std::string out;
};

// Runs argv (found on PATH) with the given environment; its standard output captured.
Result run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  int pipe_fds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child. Only the copy that dup2 makes
  // on standard output survives the exec.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  // With empty input the command cannot wait for, or take, what is typed at the test's own
  // terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  // These pointers refer to the strings in argv, which stay alive until the spawn returns. Both
  // arrays must end with a null pointer.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid;
  int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  Result result;
  if (rc != 0) {
    ::close(pipe_fds[0]);
    // The status is still -1, so tmux_available answers false and TmuxSession::tmux throws.
    return result;
  }
  // Read until the command has ended and its output is drained. The end of the pipe is not
  // enough: a tmux server started by the command may keep a copy of the command's standard
  // output for a while after the command itself has gone.
  char buf[4096];
  int status = 0;
  bool ended = false;
  for (;;) {
    pollfd pfd{pipe_fds[0], POLLIN, 0};
    // While the command runs, the 20 ms limit makes the loop come round to waitpid even if nothing
    // is written. Once it has ended, a limit of 0 only collects what is already in the pipe.
    const int ready = ::poll(&pfd, 1, ended ? 0 : 20);
    if (ready > 0) {
      const ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
      if (n > 0) {
        result.out.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      // End of file or a real read error stops the loop, perhaps before the child has been reaped;
      // the blocking wait below covers that case.
      if (n == 0 || errno != EINTR) break;
      continue;
    }
    if (ready < 0 && errno == EINTR) continue;
    if (ended) break;  // ended and nothing more to read
    // The loop goes round once more after this turns true, since the command may have written
    // output between the last poll and its exit.
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  ::close(pipe_fds[0]);
  if (!ended) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // A command killed by a signal reports 128 plus its number, as a shell does: signal 9 gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// This is the whole environment of the tmux commands, not an addition to the test's own, so the
// caller's tmux and locale variables do not reach them.
std::vector<std::string> tmux_environment(const std::string& home) {
  const char* path = std::getenv("PATH");
  return {"PATH=" + std::string(path ? path : "/usr/bin:/bin"), "HOME=" + home, "LANG=C.UTF-8"};
}

// The process id and random digits keep tests that run at the same time on separate servers.
std::string unique_server_name() {
  std::random_device random;
  std::ostringstream name;
  name << "talveron-e2e-" << ::getpid() << '-' << std::hex << random() << random();
  return name.str();
}

int to_int(const std::string& s) { return std::atoi(s.c_str()); }

}  // namespace

// Looks beside the running test executable, found through /proc, so the result does not depend on
// the working directory.
std::string build_program(std::string_view name) {
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path() / name).string();
}

bool tmux_available() { return run({"tmux", "-V"}, tmux_environment("/tmp")).status == 0; }

TmuxSession::TmuxSession(TmuxOptions options) : server_(unique_server_name()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "talveron-e2e-XXXXXX").string();
  // mkdtemp replaces the X's inside pattern itself, which therefore has to be a writable string.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
  directory_ = pattern;
  status_file_ = directory_ + "/status";
  std::string dir = options.working_directory.empty() ? std::filesystem::current_path().string()
                                                      : options.working_directory;
  // A test ended from outside (by ctest's timeout) cannot kill its server: the server ends itself
  // within a second of the test's process.
  const std::string watch = "while kill -0 " + std::to_string(::getpid()) +
                            " 2>/dev/null; do sleep 1; done; tmux -L " + server_ + " kill-server";
  // A single tmux call carries several commands, with ";" as an argument of its own between them.
  // The option and the watcher come before new-session so that both are in place when the program
  // starts.
  std::vector<std::string> args = {"start-server",
                                   ";",
                                   "set-option",
                                   "-g",
                                   "remain-on-exit",
                                   "on",
                                   ";",
                                   "run-shell",
                                   "-b",
                                   watch,
                                   ";",
                                   "new-session",
                                   "-d",
                                   "-s",
                                   "main",
                                   "-x",
                                   std::to_string(options.cols),
                                   "-y",
                                   std::to_string(options.rows),
                                   "-c",
                                   dir};
  // These -e options belong to new-session and must precede the shell command that ends its
  // arguments.
  for (const auto& [key, value] : options.environment) {
    args.push_back("-e");
    args.push_back(key + "=" + value);
  }
  // The wrapper records the exit status and keeps the pane alive afterwards.
  args.insert(args.end(), {"sh", "-c", "s=$1; shift; \"$@\"; echo $? > \"$s\"; exec sleep 86400",
                           "sh", status_file_});
  // In the wrapper the second "sh" fills $0 and the status file is $1. After the shift, "$@" is
  // exactly these words, so they need no quoting for that shell.
  args.insert(args.end(), options.command.begin(), options.command.end());
  tmux(args);
}

TmuxSession::~TmuxSession() {
  // Calls run directly because tmux() would throw on a failing status, for instance when the
  // server has already gone. The server is stopped before its home directory is removed.
  run({"tmux", "-L", server_, "kill-server"}, tmux_environment(directory_));
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string TmuxSession::tmux(std::vector<std::string> args) {
  // -L selects this session's server, -f /dev/null keeps out the user's configuration, and -u
  // makes tmux treat the terminal as UTF-8.
  std::vector<std::string> argv = {"tmux", "-u", "-L", server_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  Result r = run(argv, tmux_environment(directory_));
  // The message uses args.front(), so args must start with the tmux command's name.
  if (r.status != 0)
    throw std::runtime_error("tmux " + args.front() + " failed (status " +
                             std::to_string(r.status) + ")");
  return r.out;
}

void TmuxSession::send_keys(std::initializer_list<std::string_view> key_names) {
  std::vector<std::string> args = {"send-keys", "-t", "main"};
  for (std::string_view k : key_names) args.emplace_back(k);
  tmux(args);
}

void TmuxSession::send_key_repeated(std::string_view key_name, int count) {
  // -N has tmux repeat the key itself, which costs one child process however large count is.
  tmux({"send-keys", "-t", "main", "-N", std::to_string(count), std::string(key_name)});
}

void TmuxSession::send_text(std::string_view utf8) {
  // -l sends the text literally: "Enter" arrives as five letters, not as the Enter key that
  // send_keys would press.
  tmux({"send-keys", "-t", "main", "-l", std::string(utf8)});
}

void TmuxSession::send_bytes(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-t", "main", "-H"};
  // The unsigned type keeps bytes from 0x80 up from turning negative, so each prints as two
  // digits: 0x1B becomes "1b".
  for (unsigned char c : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", c);
    args.emplace_back(hex);
  }
  tmux(args);
}

void TmuxSession::resize(int rows, int cols) {
  tmux({"resize-window", "-t", "main", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

PaneState TmuxSession::pane_state() {
  std::istringstream in(
      tmux({"display-message", "-p", "-t", "main",
            "#{alternate_on} #{cursor_flag} #{cursor_y} #{cursor_x} #{pane_height} #{pane_width} "
            "#{keypad_flag} #{wrap_flag}"}));
  // The fields are read in the order of the format string above, split at blanks. A field added to
  // one must be added at the same place in the other.
  std::string alt, cursor, y, x, h, w, keypad, wrap;
  in >> alt >> cursor >> y >> x >> h >> w >> keypad >> wrap;
  PaneState s;
  s.keypad_application = keypad == "1";
  s.autowrap = wrap == "1";
  s.alternate_on = alt == "1";
  s.cursor_visible = cursor == "1";
  // tmux counts the cursor from 0, the grid from 1.
  s.cursor_row = to_int(y) + 1;
  s.cursor_col = to_int(x) + 1;
  s.rows = to_int(h);
  s.cols = to_int(w);
  return s;
}

ScreenGrid TmuxSession::capture() {
  // The size has to be known first, because parse_capture drops what lies outside the grid it is
  // given.
  const PaneState state = pane_state();
  std::string text = tmux({"capture-pane", "-p", "-e", "-N", "-t", "main"});
  last_ = parse_capture(text, state.rows, state.cols);
  last_.cursor = platform::Cursor{state.cursor_visible, state.cursor_row, state.cursor_col};
  return last_;
}

bool TmuxSession::wait_for(const std::function<bool(const ScreenGrid&)>& condition,
                           int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // The condition is tried before the clock is checked, so even a timeout of 0 gets one capture.
    if (condition(capture())) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
  }
}

bool TmuxSession::wait_for_text(std::string_view text, int timeout_ms) {
  return wait_for([&](const ScreenGrid& g) { return g.contains(text); }, timeout_ms);
}

std::string TmuxSession::wait_for_screen(const screen_check::ExpectedScreen& expected,
                                         int timeout_ms) {
  std::string report;
  const bool shown = wait_for(
      [&](const ScreenGrid& grid) {
        // Each try overwrites the report, so after a timeout it describes the same capture that
        // last_screen_text prints.
        report = screen_check::differences(expected, grid);
        return report.empty();
      },
      timeout_ms);
  if (shown) return {};
  return report + "after " + std::to_string(timeout_ms) + " ms the screen was:\n" +
         last_screen_text();
}

std::string TmuxSession::last_screen_text() const {
  // Uses the stored capture and does not ask tmux again.
  std::string s;
  for (int r = 1; r <= last_.rows(); ++r) s += last_.row_text(r) + "\n";
  return s;
}

std::optional<int> TmuxSession::wait_for_exit(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    std::ifstream in(status_file_);
    int status;
    // The shell creates the file before echo writes to it. A missing or still empty file fails
    // this read and is tried again.
    if (in >> status) return status;
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
  }
}

std::optional<int> TmuxSession::program_pid() {
  // The pane's process is the wrapper shell, and the program is its child. Once the program ends,
  // the wrapper becomes sleep under the same pid and has no child, so the result is empty.
  std::string shell = tmux({"display-message", "-p", "-t", "main", "#{pane_pid}"});
  int pid = to_int(shell);
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  int child;
  if (children >> child) return child;
  return std::nullopt;
}

}  // namespace talveron::e2e
