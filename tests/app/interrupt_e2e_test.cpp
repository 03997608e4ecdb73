// The program in a real terminal (tmux), ended and suspended from its own keyboard.
//
// Ctrl+C on every kind of screen ends it as an interrupt: exit status 130, the terminal as it was
// before (its termios, read with stty, and its screen modes), the files closed as at a normal
// end (check passes, no rebuild), and a form's unsaved values nowhere in the file.
//
// Ctrl+Z suspends it as a shell job: started from an interactive shell, the shell's prompt comes
// back on the main screen; after fg the screen is cell for cell what it was, and the next key
// acts.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/program_in_terminal.h"

namespace talveron::app::testing {
namespace {

namespace fs = std::filesystem;
using e2e::ScreenGrid;

std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One move towards a screen: keys (tmux names, sent in one go), then text, then what shows it.
struct Move {
  std::vector<std::string> keys;
  std::string text;
  std::string shown;
};

struct InterruptedScreen {
  const char* name;
  bool states_in_use;       // STATES.DAT locked by another process: the stop window at start-up
  std::vector<Move> moves;  // from the first screen
  std::vector<std::string> ctrl_c;  // Ctrl+C and the keys sent with it, in one go
};

void PrintTo(const InterruptedScreen& screen, std::ostream* out) { *out << screen.name; }

const Move kToZipList{{"End", "Enter"}, "", "Type in part of ZIP code"};

const InterruptedScreen kInterruptedScreens[] = {
    {"Menu", false, {}, {"C-c"}},
    // A typed character starts the list's half-second pause; Ctrl+C comes within it.
    {"ListWithAPausePending",
     false,
     {{{"Home", "Down", "Enter"}, "", "Type in part of city name"}},
     {"s", "C-c"}},
    {"FormWithUnsavedValues",
     false,
     {kToZipList,
      {{"IC"}, "", "Record will be Added"},
      {{}, "Interrupted", "City    :Interrupted"},
      {{"Enter"}, "NY", "State   :NY"}},
     {"C-c"}},
    {"StopWindow", true, {}, {"C-c"}},
};

class InterruptInTerminal : public ProgramInTerminal,
                            public ::testing::WithParamInterface<InterruptedScreen> {
 protected:
  void TearDown() override {
    if (lock_fd_ >= 0) ::close(lock_fd_);
    std::error_code ignored;
    if (!stty_dir_.empty()) fs::remove_all(stty_dir_, ignored);
    ProgramInTerminal::TearDown();
  }

  // The program started from a shell that records the terminal's stty settings before it and
  // after it, and ends with its status.
  void start_between_stty() {
    std::string pattern = (fs::temp_directory_path() / "talveron-stty-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    stty_dir_ = pattern;
    tmux_ = std::make_unique<e2e::TmuxSession>(e2e::TmuxOptions{
        .command = {"/bin/sh", "-c",
                    "stty -g > \"$1/before\"; \"$2\"; s=$?; stty -g > \"$1/after\"; exit $s", "sh",
                    stty_dir_.string(), e2e::build_program("talveron")},
        .working_directory = dir_.string()});
  }

  fs::path stty_dir_;
  int lock_fd_ = -1;
};

TEST_P(InterruptInTerminal, CtrlCEndsAsAnInterruptAndLeavesAllAsAtANormalEnd) {
  const InterruptedScreen& screen = GetParam();
  ASSERT_NO_FATAL_FAILURE(import_bundled_data());
  const std::string before = tool_output("export zips");
  if (screen.states_in_use) {
    lock_fd_ = ::open((dir_ / "STATES.LOCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock_fd_, 0);
    ASSERT_EQ(::flock(lock_fd_, LOCK_EX | LOCK_NB), 0);
  }
  ASSERT_NO_FATAL_FAILURE(start_between_stty());
  const char* first = screen.states_in_use ? "Cannot Open STATES.DAT - Error: FILE IN USE"
                                           : "Find Zip Code within a State";
  ASSERT_TRUE(tmux_->wait_for_text(first)) << tmux_->last_screen_text();
  for (const Move& m : screen.moves) {
    for (const std::string& key : m.keys) tmux_->send_keys({key});
    if (!m.text.empty()) tmux_->send_text(m.text);
    ASSERT_TRUE(tmux_->wait_for_text(m.shown)) << m.shown << "\n" << tmux_->last_screen_text();
  }
  if (screen.ctrl_c.size() == 1) {
    tmux_->send_keys({screen.ctrl_c[0]});
  } else {
    tmux_->send_keys({screen.ctrl_c[0], screen.ctrl_c[1]});
  }

  EXPECT_EQ(tmux_->wait_for_exit(), 130) << tmux_->last_screen_text();
  EXPECT_TRUE(tmux_->pane_state().normal_mode()) << tmux_->last_screen_text();
  const std::string stty_before = file_text(stty_dir_ / "before");
  EXPECT_FALSE(stty_before.empty());
  EXPECT_EQ(file_text(stty_dir_ / "after"), stty_before) << "the terminal's settings changed";

  if (lock_fd_ >= 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
  }
  int status = -1;
  const std::string check = tool_output("check", &status);
  EXPECT_EQ(status, 0) << "the files were not closed as at a normal end:\n" << check;
  EXPECT_EQ(tool_output("export zips"), before) << "the records changed";
}

INSTANTIATE_TEST_SUITE_P(Screens, InterruptInTerminal, ::testing::ValuesIn(kInterruptedScreens),
                         [](const ::testing::TestParamInfo<InterruptedScreen>& param) {
                           return std::string(param.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Ctrl+Z and fg

constexpr std::string_view kPrompt = "talveron-job$ ";

struct SuspendedScreen {
  const char* name;
  std::vector<Move> moves;  // from the menu
  Move next_key;            // after fg: a key and what it shows
};

void PrintTo(const SuspendedScreen& screen, std::ostream* out) { *out << screen.name; }

const SuspendedScreen kSuspendedScreens[] = {
    {"Menu", {}, {{"End", "Enter"}, "", "Type in part of ZIP code"}},
    {"CityList",
     {{{"Home", "Down", "Enter"}, "", "Type in part of city name"}, {{"Down", "Down"}, "", ""}},
     {{"Enter"}, "", "Record will be Changed"}},
};

// The first cell where two screens differ, or empty when they are the same (cursor included).
std::string difference(const ScreenGrid& want, const ScreenGrid& got) {
  if (want.rows() != got.rows() || want.cols() != got.cols()) return "another size";
  for (int r = 1; r <= want.rows(); ++r) {
    for (int c = 1; c <= want.cols(); ++c) {
      if (!(want.at(r, c) == got.at(r, c))) {
        std::ostringstream out;
        out << "cell " << r << "," << c << ": '" << got.at(r, c).glyph << "' attr 0x" << std::hex
            << int{got.at(r, c).attr} << " where it was '" << want.at(r, c).glyph << "' attr 0x"
            << int{want.at(r, c).attr};
        return out.str();
      }
    }
  }
  if (want.cursor != got.cursor) return "the cursor moved";
  return {};
}

class SuspendInTerminal : public ProgramInTerminal,
                          public ::testing::WithParamInterface<SuspendedScreen> {};

TEST_P(SuspendInTerminal, CtrlZStopsTheJobAndFgBringsTheScreenBackExactly) {
  const SuspendedScreen& screen = GetParam();
  ASSERT_NO_FATAL_FAILURE(import_bundled_data());
  tmux_ = std::make_unique<e2e::TmuxSession>(
      e2e::TmuxOptions{.command = {"bash", "--norc", "--noprofile", "-i"},
                       .working_directory = dir_.string(),
                       .environment = {{"PS1", std::string(kPrompt)}}});
  ASSERT_TRUE(tmux_->wait_for_text(kPrompt)) << tmux_->last_screen_text();
  tmux_->send_text("'" + e2e::build_program("talveron") + "'");
  tmux_->send_keys({"Enter"});
  ASSERT_TRUE(tmux_->wait_for_text("Find Zip Code within a State")) << tmux_->last_screen_text();
  for (const Move& m : screen.moves) {
    for (const std::string& key : m.keys) tmux_->send_keys({key});
    if (!m.shown.empty()) {
      ASSERT_TRUE(tmux_->wait_for_text(m.shown)) << m.shown << "\n" << tmux_->last_screen_text();
    }
  }
  // The screen once the last key has acted, after a list's half-second pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  const ScreenGrid shown = tmux_->capture();

  tmux_->send_keys({"C-z"});
  ASSERT_TRUE(tmux_->wait_for([](const ScreenGrid& s) {
    return s.contains("Stopped") && s.contains(std::string(kPrompt));
  })) << tmux_->last_screen_text();
  EXPECT_TRUE(tmux_->pane_state().normal_mode())
      << "the shell got the terminal in the program's modes";

  tmux_->send_text("fg");
  tmux_->send_keys({"Enter"});
  std::string last;
  EXPECT_TRUE(tmux_->wait_for([&](const ScreenGrid& now) {
    last = difference(shown, now);
    return last.empty();
  })) << last
      << "\n"
      << tmux_->last_screen_text();
  EXPECT_TRUE(tmux_->pane_state().alternate_on);

  for (const std::string& key : screen.next_key.keys) tmux_->send_keys({key});
  EXPECT_TRUE(tmux_->wait_for_text(screen.next_key.shown)) << tmux_->last_screen_text();
}

INSTANTIATE_TEST_SUITE_P(Screens, SuspendInTerminal, ::testing::ValuesIn(kSuspendedScreens),
                         [](const ::testing::TestParamInfo<SuspendedScreen>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace talveron::app::testing
