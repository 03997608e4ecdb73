/*
 * Runs keys and time on one manual clock, so that a wait ends at once by moving the clock. Typed
 * keys are queued with absolute arrival times that never decrease, so looking at the front key is
 * enough. peek leaves the clock alone and counts fruitless polls, to stop a loop that would
 * otherwise never end.
 */
#include "platform/scripted/scripted_platform.h"

#include <algorithm>

namespace talveron::scripted {

std::int32_t ManualClock::time_of_day() {
  // % keeps the sign of its left side, so a negative sum needs the second remainder: -10 becomes
  // 86399990, which returns 8640000.
  const std::int64_t ms = ((day_offset_ms_ + now_ms_) % kMsPerDay + kMsPerDay) % kMsPerDay;
  return static_cast<std::int32_t>(ms / 10 + 1);
}

void ManualClock::advance(std::int64_t ms) { now_ms_ += std::max<std::int64_t>(ms, 0); }

void ManualClock::advance_to(std::int64_t monotonic_ms) {
  now_ms_ = std::max(now_ms_, monotonic_ms);
}

void ManualClock::set_time_of_day(int hours, int minutes, int seconds, int hundredths) {
  const std::int64_t wanted = ((hours * 60LL + minutes) * 60 + seconds) * 1000 + hundredths * 10LL;
  // Taking now_ms_ off makes the sum in time_of_day equal the wanted time at this moment.
  day_offset_ms_ = wanted - now_ms_;
}

void ScriptedKeyboard::type(int code, std::int64_t after_ms) {
  const std::int64_t base = std::max(last_arrival_, clock_.monotonic_ms());
  last_arrival_ = base + std::max<std::int64_t>(after_ms, 0);
  keys_.push_back(Pending{code, last_arrival_});
}

void ScriptedKeyboard::type(std::initializer_list<int> codes, std::int64_t after_ms) {
  for (int code : codes) type(code, after_ms);
}

void ScriptedKeyboard::type(const std::vector<int>& codes, std::int64_t after_ms) {
  for (int code : codes) type(code, after_ms);
}

void ScriptedKeyboard::type_text(std::string_view characters, std::int64_t after_ms) {
  for (char ch : characters) type(static_cast<unsigned char>(ch), after_ms);
}

int ScriptedKeyboard::peek() {
  if (ready()) {
    idle_peeks_ = 0;
    return keys_.front().code;
  }
  // Any clock movement since the last empty peek restarts the count.
  if (clock_.monotonic_ms() != idle_peek_time_) {
    idle_peek_time_ = clock_.monotonic_ms();
    idle_peeks_ = 0;
  }
  if (++idle_peeks_ > 100'000) {
    throw ScriptError("the program polls the keyboard without waiting (the clock never moves)");
  }
  return 0;
}

bool ScriptedKeyboard::wait(int timeout_ms) {
  if (ready()) return true;
  if (timeout_ms < 0) {
    if (keys_.empty()) {
      throw ScriptError("key script exhausted: the program waits for a key and none is left");
    }
    clock_.advance_to(keys_.front().at);
    return true;
  }
  const std::int64_t deadline = clock_.monotonic_ms() + timeout_ms;
  // A key due exactly at the deadline still counts as in time.
  if (!keys_.empty() && keys_.front().at <= deadline) {
    clock_.advance_to(keys_.front().at);
    return true;
  }
  clock_.advance_to(deadline);
  return false;
}

int ScriptedKeyboard::read() {
  // Either leaves an arrived key at the front or throws, so front() never meets an empty queue.
  wait(-1);
  const int code = keys_.front().code;
  keys_.pop_front();
  ++keys_read_;
  idle_peeks_ = 0;
  return code;
}

}  // namespace talveron::scripted
