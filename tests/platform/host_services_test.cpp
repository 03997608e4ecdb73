#include "platform/terminal/host_services.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace talveron::terminal {
namespace {

// Sets the time zone for as long as it lives, then puts the previous one back.
class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

// In zones of a fixed offset the local midnight is a whole number of days from the epoch once the
// offset is added, so the expected count comes from the seconds since the epoch alone.
TEST(HostServices, TimeOfDayCountsHundredthsSinceLocalMidnightPlusOne) {
  struct Case {
    const char* tz;
    long east_of_utc_seconds;
  };
  const Case cases[] = {{"UTC0", 0}, {"XST-5:30", 5 * 3600 + 30 * 60}, {"YST10", -10 * 3600}};
  for (const Case& c : cases) {
    const TimeZone zone(c.tz);
    const auto expected_at = [&](const timespec& t) {
      const long day = 24 * 3600;
      const long seconds =
          ((static_cast<long>(t.tv_sec) + c.east_of_utc_seconds) % day + day) % day;
      return seconds * 100 + t.tv_nsec / 10'000'000 + 1;
    };
    HostClock clock;
    timespec before{};
    timespec after{};
    ::clock_gettime(CLOCK_REALTIME, &before);
    const std::int32_t now = clock.time_of_day();
    ::clock_gettime(CLOCK_REALTIME, &after);
    const long low = expected_at(before);
    const long high = expected_at(after);
    if (low <= high) {  // (not across midnight)
      EXPECT_GE(now, low) << c.tz;
      EXPECT_LE(now, high) << c.tz;
    }
    EXPECT_GE(now, 1);
    EXPECT_LE(now, 24 * 360000);
  }
}

TEST(HostServices, FreeMemoryFitsTheNineColumnPicture) {
  HeapFreeMemory memory;
  std::int64_t free = memory.free_bytes();
  EXPECT_GE(free, 0);
  EXPECT_LE(free, kMaxFreeBytesShown);
}

}  // namespace
}  // namespace talveron::terminal
