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
  // Whether it ends by itself within the time.
  bool ended_within(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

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

class Xterm : public ::testing::Test {
 protected:
  // Xvfb on a display of its own, DISPLAY naming it; skipped where a program is missing.
  void SetUp() override {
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
    xvfb_ =
        std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                                         "1024x768x24", "-nolisten", "tcp"},
                                &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    ASSERT_TRUE(xvfb_->started());
    const int display = read_display(fds[0]);
    ::close(fds[0]);
    ASSERT_GE(display, 0) << "Xvfb did not start";
    // Built by appending: g++ 12 warns falsely on + of short strings in release builds.
    std::string display_name = ":";
    display_name.append(std::to_string(display));
    ::setenv("DISPLAY", display_name.c_str(), 1);
    ::setenv("LANG", "C.UTF-8", 1);
  }

  // xterm at 80 x 25 running the command, with the keyboard's focus.
  void start_xterm(std::vector<std::string> command) {
    command.insert(command.begin(), {"xterm", "-geometry", "80x25", "-e"});
    xterm_ = std::make_unique<Child>(command);
    ASSERT_TRUE(xterm_->started());
  }
  // The window can be found before it is mapped, when focusing it fails; on a busy machine
  // that takes a while, so focusing is tried again until it holds or ten seconds pass.
  void focus_xterm() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const char* focus =
        "timeout 5 xdotool search --sync --onlyvisible --class xterm windowfocus --sync >/dev/null "
        "2>&1";
    while (std::system(focus) != 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the xterm window took no focus";
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  std::unique_ptr<Child> xvfb_;
  std::unique_ptr<Child> xterm_;  // ends before Xvfb
};

// The keys of the README's table as xterm sends them (modifyOtherKeys on, the keypad in
// application mode, as the program sets it up), typed as X key events, and the code each must
// reach the program as.
TEST_F(Xterm, TheKeyTablesKeysReachTheProgram) {
  std::string log_name = "talveron-xterm-";
  log_name.append(std::to_string(::getpid()));
  const fs::path log = fs::temp_directory_path() / log_name;
  fs::remove(log);
  ASSERT_NO_FATAL_FAILURE(
      start_xterm({build_program("talveron-screen-demo"), "--key-log", log.string()}));
  ASSERT_EQ(wait_for_lines(log, 1), std::vector<std::string>{"ready"}) << "the demo did not start";
  ASSERT_NO_FATAL_FAILURE(focus_xterm());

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
      {"ctrl+End", keys::kCtrlEnd},
      {"KP_1", '1'},
      {"KP_Decimal", '.'},
      {"KP_Divide", '/'},
      {"KP_Add", keys::kKeypadPlus},
      {"KP_Subtract", keys::kKeypadMinus},
      {"KP_Enter", keys::kEnter},
      {"ctrl+KP_Enter", keys::kCtrlEnter},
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

// What talveron-db prints for the arguments on the directory, and its exit status.
std::string tool(const fs::path& dir, const std::string& arguments, int* status = nullptr) {
  std::string command = "'";
  command.append(build_program("talveron-db")).append("' -C '").append(dir.string());
  command.append("' ").append(arguments).append(" 2>&1");
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, got);
  const int ended = ::pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
  return out;
}

// The list keys that terminals send in more ways than one, in the program itself: in the
// city-name list Ctrl+End shows the last page, the bar on the last record, Ctrl+Home the first,
// Del deletes the record under the bar and Ins adds one. xterm has no capture, so the file
// tells: the first and the last record by city are gone, the added one is there.
TEST_F(Xterm, InsDelCtrlHomeAndCtrlEndActInAList) {
  std::string pattern = (fs::temp_directory_path() / "talveron-xterm-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  {
    std::ofstream csv(dir / "zips.csv");
    csv << "city,state,zip\n";
    for (int i = 1; i <= 30; ++i) {
      char row[32];
      std::snprintf(row, sizeof row, "City %02d,NY,%05d\n", i, 10000 + i);
      csv << row;
    }
  }
  int status = -1;
  tool(dir, "import states '" + std::string(TALVERON_SOURCE_DIR) + "/sample/states.csv'", &status);
  ASSERT_EQ(status, 0);
  tool(dir, "import zips '" + (dir / "zips.csv").string() + "'", &status);
  ASSERT_EQ(status, 0);

  ASSERT_NO_FATAL_FAILURE(start_xterm({build_program("talveron"), "-C", dir.string()}));
  // The lock file comes with the files' opening, after the terminal is set up: from then on the
  // keys reach the program.
  for (int i = 0; i < 200 && !fs::exists(dir / "TALVERON.LOCK"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(dir / "TALVERON.LOCK")) << "the program did not start";
  ASSERT_NO_FATAL_FAILURE(focus_xterm());
  const auto keys = [](std::string_view what) {
    const std::string command = "xdotool " + std::string(what);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Longer than a list's pause, so that a character typed next cannot cancel the last key.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
  };
  keys("key --delay 150 Home Down Return");         // the city-name list
  keys("key --delay 150 ctrl+End Delete Return");   // City 30 deleted
  keys("key --delay 150 ctrl+Home Delete Return");  // City 01 deleted
  keys("key Insert");                               // a record added
  keys("type --delay 100 Xterm");
  keys("key Return");
  keys("type --delay 100 NY");
  keys("key Return");
  keys("type --delay 100 00001");
  keys("key --delay 150 Return ctrl+x ctrl+x Return");  // the list, the menu, the end
  EXPECT_TRUE(xterm_->ended_within(std::chrono::seconds(10))) << "the program did not end";

  const std::string records = tool(dir, "export zips");
  EXPECT_EQ(records.find("City 01"), std::string::npos) << records;
  EXPECT_EQ(records.find("City 30"), std::string::npos) << records;
  EXPECT_NE(records.find("City 02,NY,10002"), std::string::npos) << records;
  EXPECT_NE(records.find("City 29,NY,10029"), std::string::npos) << records;
  EXPECT_NE(records.find("Xterm,NY,00001"), std::string::npos) << records;
  const std::string check = tool(dir, "check", &status);
  EXPECT_EQ(status, 0) << check;
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace talveron::e2e
