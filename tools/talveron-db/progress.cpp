#include "tools/talveron-db/progress.h"

#include <algorithm>
#include <utility>

namespace talveron::dbtool {
namespace {

constexpr auto kQuietTime = std::chrono::seconds(1);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

}  // namespace

Progress::Progress() = default;

Progress::Progress(std::ostream& terminal, Clock clock)
    : terminal_(&terminal), clock_(std::move(clock)), start_(clock_()) {}

Progress::~Progress() { erase(); }

void Progress::step(std::string_view label, std::int64_t total) {
  label_ = label;
  total_ = total;
  if (terminal_ != nullptr) look(0);
}

void Progress::look(std::int64_t done) {
  calls_since_look_ = 0;
  auto now = clock_();
  if (now - start_ < kQuietTime) return;
  if (shown_ && now - last_draw_ < kRedrawInterval && done != 0) return;
  last_draw_ = now;
  draw(done);
}

// "\r", the label, [#####.....] and the percentage, then the rest of the line erased.
void Progress::draw(std::int64_t done) {
  std::string line = "\r" + label_;
  if (total_ > 0) {
    std::int64_t part = std::clamp<std::int64_t>(done, 0, total_);
    int filled = static_cast<int>(part * kBarWidth / total_);
    line += " [" + std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " +
            std::to_string(part * 100 / total_) + "%";
  } else {
    line += " ...";
  }
  line += "\x1b[K";
  *terminal_ << line << std::flush;
  shown_ = true;
}

void Progress::erase() {
  if (terminal_ != nullptr && shown_) *terminal_ << "\r\x1b[K" << std::flush;
  shown_ = false;
}

}  // namespace talveron::dbtool
