#pragma once
// End-to-end testing in a real terminal: runs a command in tmux at 80 x 25 (or another size) on
// a private tmux server (its own socket name, no configuration file), sends it keys, waits for
// what it shows and reads every cell back with its colours.
//
//   e2e::TmuxSession tmux({.command = {e2e::build_program("talveron")}, .working_directory = dir});
//   ASSERT_TRUE(tmux.wait_for_text("Locate:"));
//   tmux.send_keys({"Down", "Enter"});     // tmux key names: Enter Escape C-PPage F5 M-a ...
//   tmux.send_text("SAN");                 // literal UTF-8
//   tmux.send_bytes("\x1b[13;5u");         // exact bytes, any value (here kitty's Ctrl+Enter)
//   EXPECT_EQ(tmux.wait_for_screen(screen_check::ExpectedScreen().text(3, 1, "╔═══╗")), "");
//   EXPECT_EQ(tmux.wait_for_exit(), 0);
//   EXPECT_TRUE(tmux.pane_state().normal_mode());
//
// The command runs under a controlled environment: PATH, HOME (a private temporary directory),
// LANG=C.UTF-8, TERM set by tmux itself, plus the variables the options add. It is started as
// sh -c '"$@"; echo $? > status; exec sleep ...' so that its exit status can be read and the
// pane stays alive to show the terminal as the program left it. Servers are unique per session
// object, so tests can run in parallel, and each ends with the test's process at the latest.
// Waiting polls capture-pane; there are no fixed sleeps.

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expected_screen.h"
#include "screen_grid.h"

namespace talveron::e2e {

inline constexpr int kDefaultTimeoutMs = 10'000;

// The path of a program built into the build directory's root (next to the running test).
std::string build_program(std::string_view name);

// Whether tmux can be run here. Tests skip only when it is missing and TALVERON_SKIP_TMUX is set;
// otherwise a missing tmux is an error.
bool tmux_available();

struct TmuxOptions {
  std::vector<std::string> command = {};  // the program and its arguments
  std::string working_directory = {};     // empty: the test's current directory
  std::vector<std::pair<std::string, std::string>> environment = {};
  int rows = 25;
  int cols = 80;
};

struct PaneState {
  bool alternate_on = false;
  bool cursor_visible = true;
  int cursor_row = 1;  // from 1
  int cursor_col = 1;
  int rows = 0;
  int cols = 0;
  bool keypad_application = false;  // ESC =
  bool autowrap = true;
  // The terminal in its normal mode: main screen, cursor shown, the keypad in its normal mode,
  // autowrap on.
  bool normal_mode() const {
    return !alternate_on && cursor_visible && !keypad_application && autowrap;
  }
};

class TmuxSession {
 public:
  explicit TmuxSession(TmuxOptions options);  // throws std::runtime_error when tmux fails
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  void send_keys(std::initializer_list<std::string_view> key_names);
  // One key, count times, in one go (as a held key sends it).
  void send_key_repeated(std::string_view key_name, int count);
  void send_text(std::string_view utf8);
  void send_bytes(std::string_view bytes);
  void resize(int rows, int cols);

  ScreenGrid capture();
  PaneState pane_state();

  // Polls the screen until condition holds; false when timeout_ms passes first. The last screen
  // read stays in last_capture() for the failure message.
  bool wait_for(const std::function<bool(const ScreenGrid&)>& condition,
                int timeout_ms = kDefaultTimeoutMs);
  bool wait_for_text(std::string_view text, int timeout_ms = kDefaultTimeoutMs);
  // Polls until the whole expected screen is shown (a frame of several KiB can arrive in pieces,
  // so one text being there says nothing about the rest). Empty when it is; otherwise the
  // differences of the last capture and that screen.
  std::string wait_for_screen(const screen_check::ExpectedScreen& expected,
                              int timeout_ms = kDefaultTimeoutMs);
  const ScreenGrid& last_capture() const { return last_; }
  // The whole last screen as text, for failure messages.
  std::string last_screen_text() const;

  // Waits for the command to end: its exit status (128 + n when signal n ended it), or none
  // when it is still running after timeout_ms.
  std::optional<int> wait_for_exit(int timeout_ms = kDefaultTimeoutMs);
  // The command's process id while it runs.
  std::optional<int> program_pid();

 private:
  std::string tmux(std::vector<std::string> args);

  std::string server_;
  std::string directory_;  // private: HOME and the status file
  std::string status_file_;
  ScreenGrid last_;
};

}  // namespace talveron::e2e
