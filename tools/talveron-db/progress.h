#pragma once
// A progress bar on one line of a terminal, for work that takes more than a second: nothing is
// drawn during the first second, then the bar is redrawn a few times a second and erased at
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
  // The first second counts from here.
  Progress(std::ostream& terminal, Clock clock);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Starts a step of work: the label and the amount of work that makes it complete; 0 for a
  // step that cannot tell how far it is.
  void step(std::string_view label, std::int64_t total = 0);
  // How much of the current step is done. Cheap enough to call for every record.
  void update(std::int64_t done) {
    if (terminal_ != nullptr && ++calls_since_look_ >= kCallsBetweenLooks) look(done);
  }
  // The label of the current step, also when the bar is not enabled: what the command was doing.
  const std::string& label() const { return label_; }
  // Erases the bar, when one is shown, before other output or at the end; the next update draws
  // it again.
  void erase();

 private:
  static constexpr int kCallsBetweenLooks = 4096;
  void look(std::int64_t done);
  void draw(std::int64_t done);

  std::ostream* terminal_ = nullptr;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
  std::string label_;
  std::int64_t total_ = 0;
  int calls_since_look_ = 0;
  bool shown_ = false;
};

}  // namespace talveron::dbtool
