#include "tools/talveron-db/progress.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "tools/talveron-db/text_conversion.h"

namespace talveron::dbtool {
namespace {

using std::chrono::seconds;

constexpr auto kQuietTime = std::chrono::milliseconds(500);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// The time left is guessed only once the step has run this long and done this share of its
// work (in thousandths), when its pace says something.
constexpr auto kPaceTime = std::chrono::milliseconds(500);
constexpr std::int64_t kPaceShare = 10;
constexpr int kBarWidth = 20;
// Labels are cut to this, so that the line fits an 80-column terminal and "\r" finds its start.
constexpr std::size_t kLabelCharacters = 36;

std::string two_digits(long long n) {
  std::string text = std::to_string(n);
  if (n < 10) text.insert(text.begin(), '0');
  return text;
}

}  // namespace

Progress::Progress() = default;

Progress::Progress(std::ostream& terminal, Clock clock)
    : terminal_(&terminal), clock_(std::move(clock)), start_(clock_()) {}

Progress::~Progress() { erase(); }

void Progress::step(std::string_view label, std::int64_t total) {
  label_ = label;
  total_ = total;
  done_at_look_ = 0;
  look_quantum_ =
      total > 0 ? std::max<std::int64_t>(total / 200, 1) : std::numeric_limits<std::int64_t>::max();
  if (terminal_ == nullptr) return;
  step_start_ = clock_();
  look(0);
}

void Progress::look(std::int64_t done) {
  calls_since_look_ = 0;
  done_at_look_ = done;
  auto now = clock_();
  if (now - start_ < kQuietTime) return;
  if (shown_ && now - last_draw_ < kRedrawInterval && done != 0) return;
  last_draw_ = now;
  draw(done, now);
}

std::string Progress::time_text(seconds left) {
  const long long s = left.count();
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min " + two_digits(s % 60) + " s";
  return std::to_string(s / 3600) + " h " + two_digits(s / 60 % 60) + " min";
}

// "\r", the label, [#####.....], the percentage and the time left, then the rest of the line
// erased.
void Progress::draw(std::int64_t done, std::chrono::steady_clock::time_point now) {
  std::string line = "\r";
  line += excerpt(label_, kLabelCharacters);
  if (total_ > 0) {
    const std::int64_t part = std::clamp<std::int64_t>(done, 0, total_);
    const int filled = static_cast<int>(part * kBarWidth / total_);
    line += " [";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    line += "] ";
    line += std::to_string(part * 100 / total_);
    line += '%';
    const auto elapsed = now - step_start_;
    if (elapsed >= kPaceTime && part * 1000 >= total_ * kPaceShare) {
      const auto left = elapsed * (static_cast<double>(total_ - part) / static_cast<double>(part));
      line += ", ";
      line += time_text(std::chrono::ceil<seconds>(left));
      line += " left";
    }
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
