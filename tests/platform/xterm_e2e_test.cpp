// The keys in a real xterm: talveron-screen-demo runs in xterm on a virtual X display (Xvfb),
// xdotool types the keys as X key events, and the demo's key log shows the code each reached
// the program as. xterm has no capture-pane; the log is the program's own record of what it
// read. Skipped (with a message) when Xvfb, xterm or xdotool is not installed; CI installs them.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/key_codes.h"
#include "tmux_session.h"

extern char** environ;

namespace talveron::e2e {
namespace {

namespace fs = std::filesystem;

bool on_path(const char* program) {
  std::string command = "command -v ";
  command.append(program).append(" >/dev/null 2>&1");
  return std::system(command.c_str()) == 0;
}

// A started process, ended (by its id) when the object goes.
class Child {
 public:
  Child(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (::posix_spawnp(&pid_, args[0], actions, nullptr, args.data(), environ) != 0) pid_ = -1;
  }
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Xvfb on a display number it picks itself (-displayfd): the number once it is ready, or -1.
int read_display(int fd) {
  std::string digits;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char c;
    if (::read(fd, &c, 1) != 1) break;
    if (c == '\n') return digits.empty() ? -1 : std::stoi(digits);
    digits += c;
  }
  return -1;
}

std::vector<std::string> log_lines(const fs::path& log) {
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Polls the log until it has count lines; what it has then.
std::vector<std::string> wait_for_lines(const fs::path& log, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<std::string> lines = log_lines(log);
  while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    lines = log_lines(log);
  }
  return lines;
}

std::string hex_code(int key) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%03X", key);
  return code;
}

// The keys of the README's table as xterm sends them (modifyOtherKeys on, as the program sets
// it up), typed as X key events, and the code each must reach the program as.
TEST(Xterm, TheKeyTablesKeysReachTheProgram) {
  for (const char* program : {"Xvfb", "xterm", "xdotool"}) {
    if (!on_path(program))
      GTEST_SKIP() << program << " is not installed (apt-get install xvfb "
                   << "xterm xdotool runs this test)";
  }
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  Child xvfb({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
             &actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  ASSERT_TRUE(xvfb.started());
  const int display = read_display(fds[0]);
  ::close(fds[0]);
  ASSERT_GE(display, 0) << "Xvfb did not start";
  // Built by appending: g++ 12 warns falsely on + of short strings in release builds.
  std::string display_name = ":";
  display_name.append(std::to_string(display));
  ::setenv("DISPLAY", display_name.c_str(), 1);
  ::setenv("LANG", "C.UTF-8", 1);

  std::string log_name = "talveron-xterm-";
  log_name.append(std::to_string(::getpid()));
  const fs::path log = fs::temp_directory_path() / log_name;
  fs::remove(log);
  Child xterm({"xterm", "-geometry", "80x25", "-e", build_program("talveron-screen-demo"),
               "--key-log", log.string()});
  ASSERT_TRUE(xterm.started());
  ASSERT_EQ(wait_for_lines(log, 1), std::vector<std::string>{"ready"}) << "the demo did not start";
  ASSERT_EQ(std::system("xdotool search --sync --class xterm windowfocus --sync >/dev/null 2>&1"),
            0);

  struct Key {
    const char* x_name;  // as xdotool names it
    int code;
  };
  const Key keys[] = {
      {"Home", keys::kHome},
      {"End", keys::kEnd},
      {"shift+Tab", keys::kShiftTab},
      {"ctrl+Next", keys::kCtrlPgDn},
      {"ctrl+Prior", keys::kCtrlPgUp},
      {"ctrl+Return", keys::kCtrlEnter},
      {"ctrl+Escape", keys::kCtrlEsc},
      {"ctrl+s", keys::kCtrlEnter},
      {"ctrl+x", keys::kCtrlEsc},
      {"ctrl+q", keys::kCtrlQ},
      {"Insert", keys::kIns},
      {"Delete", keys::kDel},
      {"Up", keys::kUp},
      {"ctrl+Home", keys::kCtrlHome},
      {"Tab", keys::kTab},
      {"BackSpace", keys::kBackspace},
      {"Return", keys::kEnter},
      {"a", 'a'},
      {"Escape", keys::kEsc},  // last: it ends the demo
  };
  std::string command = "xdotool key --delay 80";
  std::vector<std::string> expected = {"ready"};
  for (const Key& k : keys) {
    command.append(" ").append(k.x_name);
    expected.push_back(hex_code(k.code));
  }
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::vector<std::string> got = wait_for_lines(log, expected.size());
  EXPECT_EQ(got, expected);
  fs::remove(log);
}

}  // namespace
}  // namespace talveron::e2e
