#pragma once
// A progress bar on one line of a terminal, for work that takes more than half a second:
// nothing is drawn during the first half second, then the step's label, a bar, the percentage
// and, once the pace is known, the time left are redrawn a few times a second, and erased at
// the end. When it is not enabled (stderr is no terminal) it draws nothing at all.

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace talveron::dbtool {

class Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // A disabled bar.
  Progress();
  // The first half second counts from here.
  Progress(std::ostream& terminal, Clock clock);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Starts a step of work: the label and the amount of work that makes it complete; 0 for a
  // step that cannot tell how far it is. The time left is reckoned from the step's own pace.
  void step(std::string_view label, std::int64_t total = 0);
  // How much of the current step is done. Cheap enough to call for every record or every read:
  // the clock is looked at only every so many calls, or when a good part more is done.
  void update(std::int64_t done) {
    if (terminal_ == nullptr) return;
    if (++calls_since_look_ >= kCallsBetweenLooks || done - done_at_look_ >= look_quantum_) {
      look(done);
    }
  }
  // The label of the current step, also when the bar is not enabled: what the command was doing.
  const std::string& label() const { return label_; }
  // Erases the bar, when one is shown, before other output or at the end; the next update draws
  // it again.
  void erase();

  // "12 s", "3 min 05 s", "1 h 02 min": a time left as the bar shows it.
  static std::string time_text(std::chrono::seconds left);

 private:
  static constexpr int kCallsBetweenLooks = 256;
  void look(std::int64_t done);
  void draw(std::int64_t done, std::chrono::steady_clock::time_point now);

  std::ostream* terminal_ = nullptr;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point step_start_;
  std::chrono::steady_clock::time_point last_draw_;
  std::string label_;
  std::int64_t total_ = 0;
  std::int64_t done_at_look_ = 0;
  std::int64_t look_quantum_ = 0;
  int calls_since_look_ = 0;
  bool shown_ = false;
};

}  // namespace talveron::dbtool
