#pragma once
// Runs a body against a TerminalPlatform in a child process on a pseudo-terminal, the test
// playing the terminal. The child is set up as a shell would start a job: a session leader owns
// the terminal and runs the program in its own foreground process group (so that SIGTSTP stops
// it), and the program ends as main() does: ProgramExit gives its status, or re-raises its signal.

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "grid_emulator.h"
#include "platform/terminal/terminal_platform.h"

namespace talveron::terminal {

struct ProgramEnd {
  bool signalled = false;
  int code = 0;  // the exit status, or the signal
};

class PtyProgram {
 public:
  enum class KeyReporting { kLegacy, kKitty };  // what the test terminal answers at start
  using Body = std::function<void(TerminalPlatform&)>;

  // The test terminal as the program finds it.
  struct Terminal {
    KeyReporting reporting = KeyReporting::kLegacy;
    bool answers_mode_queries = false;    // else as tmux 3.3a: no answer to DECRQM
    std::string modes_set = {};           // bytes applied to the terminal before the program starts
    std::vector<int> unknown_modes = {};  // modes it answers as not known
  };

  PtyProgram(Body body, KeyReporting reporting);
  PtyProgram(Body body, Terminal terminal);
  ~PtyProgram();

  // Reads the program's output until `marker` has appeared `count` times in all of it.
  void read_until(std::string_view marker, int count = 1);
  // Reads until the program has drawn `count` frames in all (a synchronized update each).
  void read_frames(int count);
  // Reads what is there without waiting.
  void read_available();
  void type(std::string_view bytes);
  void signal(int sig) const;
  // Waits for the program to stop (SIGTSTP) and then reads what it wrote before stopping.
  void wait_stopped();
  ProgramEnd wait_end();
  void close_terminal();            // the terminal hangs up
  void resize(int rows, int cols);  // the program gets SIGWINCH

  termios original_modes() const { return original_; }
  termios current_modes() const;
  const std::string& transcript() const { return transcript_; }
  GridEmulator& terminal() { return terminal_; }

 private:
  bool read_some(int timeout_ms);
  static std::size_t occurrences(std::string_view text, std::string_view marker);

  int master_ = -1;
  int slave_ = -1;  // held open so that the output survives the program's end
  pid_t leader_ = -1;
  pid_t program_ = -1;
  termios original_{};
  std::string transcript_;
  GridEmulator terminal_;
};

// Whether two termios agree on everything a session changes.
bool same_modes(const termios& a, const termios& b);

}  // namespace talveron::terminal
