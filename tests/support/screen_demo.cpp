// talveron-screen-demo: a test screen for the terminal backend, for its end-to-end tests in
// tmux. It draws a frame of double lines, shades, every code page 437 character and a set of
// colours (bright, brown, blink), then shows the code of each key it reads; Esc ends it with
// status 0. Down and Up also move a band of numbered lines (rows 17 to 21, columns 46 to 77)
// a line up or down, telling the display so, as a list does. It uses nothing but the terminal
// platform.
//
// With --key-log FILE it also writes "ready" to FILE once it reads keys, then each key's code
// (0x105 ...) on a line of its own, for terminals whose screen a test cannot read back.

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/key_codes.h"
#include "platform/terminal/terminal_platform.h"

namespace {

using talveron::platform::Cursor;
using talveron::platform::Frame;
using talveron::platform::kCols;
using talveron::platform::kRows;

void text(Frame& f, int row, int col, const std::string& s, std::uint8_t attr) {
  for (std::size_t i = 0; i < s.size() && col + static_cast<int>(i) <= kCols; ++i)
    f.at(row, col + static_cast<int>(i)) = {static_cast<std::uint8_t>(s[i]), attr};
}

Frame test_frame() {
  Frame f;
  for (auto& cell : f.cells) cell = {' ', 0x17};
  for (int c = 2; c < kCols; ++c) f.at(1, c) = f.at(kRows, c) = {0xCD, 0x1F};
  for (int r = 2; r < kRows; ++r) f.at(r, 1) = f.at(r, kCols) = {0xBA, 0x1F};
  f.at(1, 1) = {0xC9, 0x1F};
  f.at(1, kCols) = {0xBB, 0x1F};
  f.at(kRows, 1) = {0xC8, 0x1F};
  f.at(kRows, kCols) = {0xBC, 0x1F};
  text(f, 2, 3, "Talveron screen test", 0x1E);
  for (int b = 0; b < 256; ++b) f.at(4 + b / 32, 3 + b % 32) = {static_cast<std::uint8_t>(b), 0x30};
  for (int c = 3; c <= 22; ++c) f.at(13, c) = {0xB0, 0x13};
  for (int c = 23; c <= 42; ++c) f.at(13, c) = {0xB2, 0x71};
  for (int fg = 0; fg < 16; ++fg)
    f.at(14, 3 + fg) = {static_cast<std::uint8_t>("0123456789ABCDEF"[fg]),
                        static_cast<std::uint8_t>(fg)};
  for (int bg = 0; bg < 8; ++bg) f.at(14, 20 + bg) = {' ', static_cast<std::uint8_t>(bg << 4)};
  text(f, 15, 3, "Blink", 0x8C);
  text(f, 15, 10, "Bright", 0x0F);
  text(f, 15, 18, "Brown", 0x06);
  text(f, 15, 25, "Blue", 0x19);
  text(f, 15, 31, "Red", 0x4C);
  text(f, 23, 3, "Press keys; Esc ends.", 0x17);
  return f;
}

constexpr int kBandTop = 17;
constexpr int kBandRows = 5;
constexpr int kBandLeft = 46;
constexpr int kBandCols = 32;

// Band line n: its number, shades and a block, each line in its own colours.
void band_line(Frame& f, int row, int n) {
  char line[40];
  std::snprintf(line, sizeof line, " Line %02d \xB0\xB1\xB2\xDB ", n);
  std::string s(line);
  s.resize(static_cast<std::size_t>(kBandCols), ' ');
  text(f, row, kBandLeft, s, static_cast<std::uint8_t>(0x10 + (n % 7 + 9)));
}

// Moves the band's lines one up (Down) or down (Up) in the frame, as a list scrolls, and draws
// the line that comes in.
void move_band(talveron::terminal::TerminalPlatform& terminal, Frame& f, int& first, int by) {
  if (first + by < 1) return;
  first += by;
  for (int k = 0; k < kBandRows - 1; ++k) {
    const int row = by > 0 ? kBandTop + k : kBandTop + kBandRows - 1 - k;
    for (int c = kBandLeft; c < kBandLeft + kBandCols; ++c) f.at(row, c) = f.at(row + by, c);
  }
  terminal.scrolled(kBandTop, kBandLeft, kBandRows, kBandCols, by);
  band_line(f, by > 0 ? kBandTop + kBandRows - 1 : kBandTop,
            by > 0 ? first + kBandRows - 1 : first);
}

void show_key(Frame& f, int count, int key) {
  char line[40];
  std::snprintf(line, sizeof line, "Key %d: 0x%03X   ", count, key);
  text(f, 22, 3, line, 0x1F);
}

// One line to the key log (if any), on disk at once for the test reading it.
void log_line(std::FILE* log, const char* line) {
  if (!log) return;
  std::fprintf(log, "%s\n", line);
  std::fflush(log);
}

int run(std::FILE* log) {
  talveron::terminal::TerminalPlatform terminal;
  Frame frame = test_frame();
  text(frame, 22, 3, "Key 0: none", 0x1F);
  int first = 1;  // the band's first line
  for (int k = 0; k < kBandRows; ++k) band_line(frame, kBandTop + k, first + k);
  terminal.present(frame, Cursor{true, 23, 24});
  log_line(log, "ready");
  for (int count = 1;; ++count) {
    int key = terminal.read();
    char code[16];
    std::snprintf(code, sizeof code, "0x%03X", key);
    log_line(log, code);
    if (key == talveron::keys::kEsc) return 0;
    if (key == talveron::keys::kDown) move_band(terminal, frame, first, 1);
    if (key == talveron::keys::kUp) move_band(terminal, frame, first, -1);
    show_key(frame, count, key);
    terminal.present(frame, Cursor{true, 23, 24});
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::FILE* log = nullptr;
  if (argc == 3 && std::strcmp(argv[1], "--key-log") == 0) log = std::fopen(argv[2], "w");
  try {
    return run(log);
  } catch (const talveron::platform::ProgramExit& exit) {
    if (exit.signal) {
      ::signal(exit.signal, SIG_DFL);
      ::raise(exit.signal);
    }
    return exit.status;
  } catch (const talveron::terminal::TerminalError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
