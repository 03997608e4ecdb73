// The program under a monkey in a real terminal (tmux): 2,000 random keys, sent in bursts as
// the bytes terminals send for them, over a small directory. The program must keep taking
// keys without spinning, hand the terminal back in its normal mode each time it ends (it is
// started again until every key is sent), end on Ctrl+X, and leave files that talveron-db
// check passes.
//
// TALVERON_MONKEY_SEED picks another seed (the test prints the one it used), and
// TALVERON_MONKEY_TERMINAL_KEYS another number of keys.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/app/program_in_terminal.h"

namespace talveron::app::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A key as bytes, by the forms of the README's key table; Esc is sent as kitty's CSI 27u,
// since a lone ESC followed at once by the next key of a burst would be read as Alt with it.
struct TerminalKey {
  int weight;
  std::vector<std::string_view> forms;  // one of them, at random
};

const std::vector<TerminalKey>& terminal_keys() {
  static const std::vector<TerminalKey> kKeys = {
      {14, {"\x1b[A", "\x1bOA"}},                    // Up
      {14, {"\x1b[B", "\x1bOB"}},                    // Down
      {3, {"\x1b[C"}},                               // Right
      {3, {"\x1b[D"}},                               // Left
      {7, {"\x1b[5~"}},                              // PgUp
      {7, {"\x1b[6~"}},                              // PgDn
      {3, {"\x1b[5;5~", "\x1b[5^"}},                 // Ctrl+PgUp
      {3, {"\x1b[6;5~"}},                            // Ctrl+PgDn
      {4, {"\x1b[H", "\x1b[1~"}},                    // Home
      {4, {"\x1b[F", "\x1b[4~"}},                    // End
      {16, {"\r"}},                                  // Enter
      {10, {"\x1b[27u"}},                            // Esc
      {6, {"\x1b[2~"}},                              // Ins
      {6, {"\x1b[3~"}},                              // Del
      {4, {"\x13", "\x1b[27;5;13~", "\x1b[13;5u"}},  // Ctrl+Enter, Ctrl+S
      {7, {"\x7f", "\x08"}},                         // Backspace
      {2, {"\t"}},                                   // Tab
      {2, {"\x1b[Z", "\x1b[27;2;9~"}},               // Shift+Tab
      {4, {"\x1b[27;2;32~", "\x1b[32;2u"}},          // Shift+Space
      {1, {"\x18", "\x1b[27;5;27~"}},                // Ctrl+Esc, Ctrl+X
      {2, {" "}},
      {2, {"\x1bOP", "\x1b[15~", "\x1b[24~", "\x1b[[A"}},  // F1, F5, F12, F1 of the console
      // Alt and Ctrl letters; not Ctrl+C, Ctrl+Z or Ctrl+Backslash, which, when the program has
      // ended in the middle of a burst, would signal the shell that holds the pane.
      {2,
       {"\x1b"
        "a",
        "\x1b"
        "z",
        "\x01", "\x05", "\x11", "\x17"}},
      {2, {"\xc3\xa9", "\xc2\xa0", "\xe2\x82\xac", "\xf0\x9f\x99\x82"}},  // é, no-break space,
                                                                          // €, an emoji (beep)
  };
  return kKeys;
}

constexpr int kLetterWeight = 36;
constexpr int kDigitWeight = 20;

std::string random_key_bytes(std::mt19937_64& random) {
  int total = kLetterWeight + kDigitWeight;
  for (const TerminalKey& key : terminal_keys()) total += key.weight;
  int at = std::uniform_int_distribution<int>(0, total - 1)(random);
  if (at < kLetterWeight) {
    const int c = std::uniform_int_distribution<int>(0, 51)(random);
    return std::string(1, static_cast<char>(c < 26 ? 'A' + c : 'a' + (c - 26)));
  }
  at -= kLetterWeight;
  if (at < kDigitWeight) {
    return std::string(1, static_cast<char>(std::uniform_int_distribution<int>('0', '9')(random)));
  }
  at -= kDigitWeight;
  for (const TerminalKey& key : terminal_keys()) {
    if (at < key.weight) {
      const std::size_t form =
          std::uniform_int_distribution<std::size_t>(0, key.forms.size() - 1)(random);
      return std::string(key.forms[form]);
    }
    at -= key.weight;
  }
  return "\r";
}

// Processor time the process has used so far, from /proc/<pid>/stat (utime and stime).
double cpu_seconds(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t after_name = text.rfind(')');
  if (after_name == std::string::npos) return 0;
  std::istringstream fields(text.substr(after_name + 2));
  std::string field;
  long ticks = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14 || n == 15) ticks += std::stol(field);
  }
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::uint64_t env_number(const char* name, std::uint64_t otherwise) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : otherwise;
}

class MonkeyInTerminal : public ProgramInTerminal {
 protected:
  // Starts the program and waits for its menu: keys sent before it has the terminal would meet
  // the terminal's own line discipline.
  void start_program() {
    start();
    ASSERT_TRUE(tmux_->wait_for_text("Locate by City Name")) << tmux_->last_screen_text();
    const std::optional<int> pid = tmux_->program_pid();
    ASSERT_TRUE(pid.has_value());
    pid_ = *pid;
    started_ = Clock::now();
    ++sessions_;
  }

  // After the program ended: status 0 and the terminal in its normal mode.
  void expect_clean_end(std::optional<int> status) {
    EXPECT_EQ(status, 0) << tmux_->last_screen_text();
    EXPECT_TRUE(tmux_->pane_state().normal_mode()) << tmux_->last_screen_text();
  }

  // A program that waits for keys uses little of the processor; one that spins uses all of the
  // time it has run. Checked once it has run a few seconds, so that start-up does not count.
  void expect_not_spinning() {
    const double ran = std::chrono::duration<double>(Clock::now() - started_).count();
    const double used = cpu_seconds(pid_);
    if (ran > 3.0) {
      EXPECT_LT(used, 0.5 * ran) << "the program used " << used << " s of processor time in " << ran
                                 << " s";
    }
  }

  int pid_ = 0;
  Clock::time_point started_;
  int sessions_ = 0;
};

TEST_F(MonkeyInTerminal, RandomKeyBurstsNeverHangItAndLeaveTheTerminalAndTheFilesSound) {
  const std::uint64_t seed = env_number("TALVERON_MONKEY_SEED", 5);
  const long keys = static_cast<long>(env_number("TALVERON_MONKEY_TERMINAL_KEYS", 2'000));
  std::printf("monkey in tmux: seed %llu (TALVERON_MONKEY_SEED), %ld keys\n",
              static_cast<unsigned long long>(seed), keys);
  std::mt19937_64 random(seed);

  const std::string csv = (dir_ / "zips.csv").string();
  {
    std::ofstream out(csv);
    out << "city,state,zip\n";
    for (const char* row : {"Anaheim,CA,92801",     "Fresno,CA,93701",      "Irvine,CA,92602",
                            "Los Angeles,CA,90001", "Los Angeles,CA,90002", "Oakland,CA,94601",
                            "San Diego,CA,92101",   "San Jose,CA,95112",    "San Jose,CA,95113",
                            "Santa Ana,CA,92701",   "Stockton,CA,95201",    "Modesto,ca,95350",
                            "Albany,NY,12201",      "Buffalo,NY,14201",     "Holtsville,NY,00501",
                            "New York,NY,10001",    "Austin,TX,78701",      "Dallas,TX,75201",
                            "Houston,TX,77001",     "Sandy,UT,84070"}) {
      out << row << "\n";
    }
  }
  import_data(csv);
  start_program();

  const auto began = Clock::now();
  long sent = 0;
  int bursts = 0;
  while (sent < keys && !HasFailure()) {
    // A burst of keys arrives at once: all within the lists' half-second pause.
    const long size =
        std::min<long>(keys - sent, std::uniform_int_distribution<long>(1, 60)(random));
    std::string bytes;
    for (long k = 0; k < size; ++k) bytes += random_key_bytes(random);
    tmux_->send_bytes(bytes);
    sent += size;
    ++bursts;
    // Then a pause, mostly within the half second, now and then past it.
    const int pause_ms = std::uniform_int_distribution<int>(0, 9)(random) < 7
                             ? std::uniform_int_distribution<int>(10, 150)(random)
                             : std::uniform_int_distribution<int>(550, 650)(random);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));

    if (const std::optional<int> status = tmux_->wait_for_exit(0)) {
      // It ended through its credits (a key after Esc in the menu): start it again.
      expect_clean_end(status);
      start_program();
    } else {
      expect_not_spinning();
    }
  }

  // Ctrl+X leaves the form, the list or the picker, and the menu; any key ends the credits.
  for (int i = 0; i < 6 && !tmux_->wait_for_exit(0); ++i) {
    tmux_->send_bytes("\x18");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  expect_clean_end(tmux_->wait_for_exit());
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  std::printf("monkey in tmux: %ld keys in %d bursts in %.1f s, %d runs of the program\n", sent,
              bursts, seconds, sessions_);

  // Built by appending: g++ 12 warns falsely on long chains of + in release builds.
  std::string command = "'";
  command.append(e2e::build_program("talveron-db")).append("' -C '").append(dir_.string());
  command.append("' check >/dev/null 2>&1");
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << tool_output("check");
}

}  // namespace
}  // namespace talveron::app::testing
