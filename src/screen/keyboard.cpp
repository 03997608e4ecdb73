// The keyboard, speaker, clock and free-memory operations of the screen system, and the alert
// table. Every wait for a key first hands the display over, and takes an F1 for the help window
// (screen_keys.cpp) wherever it reads or finds one.

#include <algorithm>

#include "screen/screen_state.h"
#include "screen/screens.h"

namespace talveron::screen {

void Screens::alert(int low, int high) {
  if (static_cast<int>(alerts_.size()) >= kMaxAlerts) return;
  alerts_.emplace_back(std::min(low, high), std::max(low, high));
}

bool Screens::alerted(int key) const {
  return std::any_of(alerts_.begin(), alerts_.end(),
                     [key](const auto& a) { return key >= a.first && key <= a.second; });
}

int Screens::take_key() {
  for (;;) {
    present();
    const int key = platform_.keyboard.read();
    if (!opens_help(key)) return key;
    show_help();
  }
}

int Screens::waiting_key() {
  int key = platform_.keyboard.peek();
  while (opens_help(key)) {
    platform_.keyboard.read();
    show_help();
    present();
    key = platform_.keyboard.peek();
  }
  return key;
}

int Screens::keyboard() {
  present();
  return waiting_key();
}

void Screens::ask() { keycode_ = take_key(); }

int Screens::read_key() {
  keycode_ = take_key();
  return keycode_;
}

// The deadline stands while the help window is open: closed after it, the wait ends at once.
bool Screens::wait_for_key(int hundredths) {
  present();
  const std::int64_t deadline =
      platform_.clock.monotonic_ms() + std::int64_t{10} * std::max(hundredths, 0);
  for (;;) {
    if (waiting_key() != 0) return true;
    const std::int64_t left = deadline - platform_.clock.monotonic_ms();
    if (left <= 0) return false;
    platform_.keyboard.wait(static_cast<int>(std::min<std::int64_t>(left, 1 << 30)));
  }
}

void Screens::delay(int hundredths) {
  present();
  platform_.clock.sleep_ms(10 * std::max(hundredths, 0));
}

void Screens::beep(int tone, int duration) { platform_.speaker.beep(tone, duration); }

std::int64_t Screens::free_memory() { return platform_.memory.free_bytes(); }

std::int32_t Screens::clock() { return platform_.clock.time_of_day(); }

}  // namespace talveron::screen
