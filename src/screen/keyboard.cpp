// The keyboard, speaker, clock and free-memory operations of the screen system, and the alert
// table. Every wait for a key first hands the display over.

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

int Screens::keyboard() {
  present();
  return platform_.keyboard.peek();
}

void Screens::ask() {
  present();
  keycode_ = platform_.keyboard.read();
}

int Screens::read_key() {
  present();
  keycode_ = platform_.keyboard.read();
  return keycode_;
}

bool Screens::wait_for_key(int hundredths) {
  present();
  const std::int64_t deadline =
      platform_.clock.monotonic_ms() + std::int64_t{10} * std::max(hundredths, 0);
  for (;;) {
    if (platform_.keyboard.peek() != 0) return true;
    const std::int64_t left = deadline - platform_.clock.monotonic_ms();
    if (left <= 0) return false;
    if (platform_.keyboard.wait(static_cast<int>(std::min<std::int64_t>(left, 1 << 30)))) {
      return true;
    }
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
