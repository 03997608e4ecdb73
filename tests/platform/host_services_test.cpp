#include "platform/terminal/host_services.h"

#include <gtest/gtest.h>
#include <time.h>

namespace talveron::terminal {
namespace {

std::int32_t hundredths_since_midnight_plus_one(time_t t) {
  tm local{};
  ::localtime_r(&t, &local);
  return local.tm_hour * 360000 + local.tm_min * 6000 + local.tm_sec * 100 + 1;
}

TEST(HostServices, TimeOfDayCountsHundredthsSinceLocalMidnightPlusOne) {
  HostClock clock;
  time_t before = ::time(nullptr);
  std::int32_t now = clock.time_of_day();
  time_t after = ::time(nullptr);
  std::int32_t low = hundredths_since_midnight_plus_one(before);
  std::int32_t high = hundredths_since_midnight_plus_one(after) + 99;
  if (low <= high) {  // (not across midnight)
    EXPECT_GE(now, low);
    EXPECT_LE(now, high);
  }
  EXPECT_GE(now, 1);
  EXPECT_LE(now, 24 * 360000);
}

TEST(HostServices, FreeMemoryFitsTheNineColumnPicture) {
  HeapFreeMemory memory;
  std::int64_t free = memory.free_bytes();
  EXPECT_GE(free, 0);
  EXPECT_LE(free, kMaxFreeBytesShown);
}

}  // namespace
}  // namespace talveron::terminal
