/*
 * Reads the system clocks and the allocator's statistics afresh on each call and keeps no state
 * between calls.
 */
#include "platform/terminal/host_services.h"

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace talveron::terminal {

std::int32_t HostClock::time_of_day() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  // Midnight gives 1 rather than 0, and 23:59:59.99 gives 8640000, which fits easily in 32 bits.
  return local.tm_hour * 360000 + local.tm_min * 6000 + local.tm_sec * 100 +
         static_cast<std::int32_t>(now.tv_nsec / 10'000'000) + 1;
}

std::int64_t HostClock::monotonic_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

std::int64_t HeapFreeMemory::free_bytes() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  std::int64_t free = static_cast<std::int64_t>(::mallinfo2().fordblks);
#else
  // Without glibc's allocator statistics: the machine's free memory.
  std::int64_t free =
      static_cast<std::int64_t>(::sysconf(_SC_AVPHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
#endif
  // The lower bound matters too: sysconf returns -1 on failure, so the product can be negative and
  // is then shown as 0.
  return std::clamp<std::int64_t>(free, 0, kMaxFreeBytesShown);
}

}  // namespace talveron::terminal
