#pragma once
// The scripted platform for tests: a manual clock, a keyboard fed from a script of keys on that
// clock, a display that keeps the last frame and key line it was given, a speaker that records its
// beeps and a fixed free-memory figure. Nothing here sleeps: waiting moves the manual clock.

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/scripted/terminal_view.h"

namespace talveron::scripted {

// A test went wrong in a way the program under test cannot see: it waits for a key when the
// script has none left, or polls the keyboard without ever waiting.
class ScriptError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

inline constexpr std::int64_t kMsPerDay = 24LL * 60 * 60 * 1000;

// Time of day and the monotonic clock, both moved only by advance(). Starts at noon.
class ManualClock : public platform::Clock {
 public:
  std::int32_t time_of_day() override;
  std::int64_t monotonic_ms() override { return now_ms_; }
  void sleep_ms(int ms) override { advance(ms); }

  void advance(std::int64_t ms);
  void advance_to(std::int64_t monotonic_ms);
  // Sets the time of day (the monotonic clock does not move), e.g. to just before midnight.
  void set_time_of_day(int hours, int minutes, int seconds, int hundredths = 0);

 private:
  std::int64_t now_ms_ = 1'000'000;
  std::int64_t day_offset_ms_ = kMsPerDay / 2 - 1'000'000;  // time of day at now_ms_ = 0
};

// Keys arrive on the manual clock: each key of the script after a pause, in milliseconds,
// counted from the arrival of the key before it (or from now, when that is later). A wait with
// a time limit moves the clock to the next key's arrival or to the limit, whichever comes first;
// a wait without limit moves it to the next key, and throws ScriptError when none is left.
class ScriptedKeyboard : public platform::Keyboard {
 public:
  explicit ScriptedKeyboard(ManualClock& clock) : clock_(clock) {}

  void type(int code, std::int64_t after_ms = 0);
  void type(std::initializer_list<int> codes, std::int64_t after_ms = 0);  // each after after_ms
  void type(const std::vector<int>& codes, std::int64_t after_ms = 0);
  void type_text(std::string_view characters, std::int64_t after_ms = 0);  // code page 437 bytes

  int peek() override;
  bool wait(int timeout_ms) override;
  int read() override;

  std::size_t pending() const { return keys_.size(); }  // keys not yet read
  int keys_read() const { return keys_read_; }

 private:
  struct Pending {
    int code;
    std::int64_t at;
  };
  bool ready() const { return !keys_.empty() && keys_.front().at <= clock_.monotonic_ms(); }

  ManualClock& clock_;
  std::deque<Pending> keys_;
  std::int64_t last_arrival_ = 0;
  int keys_read_ = 0;
  long idle_peeks_ = 0;  // peeks in a row that found nothing while the clock stood still
  std::int64_t idle_peek_time_ = -1;
};

// A scroll hint as the display was given it (platform::Display::scrolled).
struct Scrolled {
  int row;
  int col;
  int rows;
  int cols;
  int count;
  friend bool operator==(const Scrolled&, const Scrolled&) = default;
};

class RecordingDisplay : public platform::Display {
 public:
  void present(const platform::Frame& frame, const platform::Cursor& cursor) override {
    frame_ = frame;
    cursor_ = cursor;
    ++presents_;
  }
  void scrolled(int row, int col, int rows, int cols, int count) override {
    scrolls_.push_back(Scrolled{row, col, rows, cols, count});
  }
  void set_key_line(const platform::KeyLine& line) override {
    key_line_ = line;
    ++key_lines_;
  }
  const platform::Frame& frame() const { return frame_; }
  const platform::Cursor& cursor() const { return cursor_; }
  int presents() const { return presents_; }
  // Every scroll hint so far, in order.
  const std::vector<Scrolled>& scrolls() const { return scrolls_; }
  const platform::KeyLine& key_line() const { return key_line_; }
  int key_lines() const { return key_lines_; }  // how many times it was given one
  // The last frame and key line as a terminal of rows x cols shows them.
  TerminalView view(int rows, int cols) const {
    return terminal_view(frame_, key_line_, rows, cols);
  }

 private:
  platform::Frame frame_{};
  platform::Cursor cursor_{};
  int presents_ = 0;
  std::vector<Scrolled> scrolls_;
  platform::KeyLine key_line_{};
  int key_lines_ = 0;
};

struct Beep {
  int hz;
  int centiseconds;
  friend bool operator==(const Beep&, const Beep&) = default;
};

class RecordingSpeaker : public platform::Speaker {
 public:
  void beep(int hz, int centiseconds) override { beeps_.push_back(Beep{hz, centiseconds}); }
  const std::vector<Beep>& beeps() const { return beeps_; }
  void clear() { beeps_.clear(); }

 private:
  std::vector<Beep> beeps_;
};

class FixedMemory : public platform::FreeMemory {
 public:
  std::int64_t free_bytes() override { return bytes; }
  std::int64_t bytes = 524'288;
};

// Everything above, bundled as the program's platform.
class ScriptedPlatform {
 public:
  ScriptedPlatform() = default;
  ScriptedPlatform(const ScriptedPlatform&) = delete;
  ScriptedPlatform& operator=(const ScriptedPlatform&) = delete;

  platform::Platform& platform() { return platform_; }

  ManualClock clock;
  ScriptedKeyboard keyboard{clock};
  RecordingDisplay display;
  RecordingSpeaker speaker;
  FixedMemory memory;

 private:
  platform::Platform platform_{display, keyboard, speaker, clock, memory};
};

}  // namespace talveron::scripted
