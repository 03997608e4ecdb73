#pragma once
// The clock and the free-memory figure of the machine the program runs on.

#include <cstdint>

#include "platform/platform.h"

namespace talveron::terminal {

class HostClock final : public platform::Clock {
 public:
  // Hundredths of a second since local midnight, plus 1.
  std::int32_t time_of_day() override;
  // CLOCK_MONOTONIC in milliseconds: waits measured on it cannot hang at midnight.
  std::int64_t monotonic_ms() override;
};

// The figure shown in the display's 9-column free-memory picture, which holds at most 7 digits.
inline constexpr std::int64_t kMaxFreeBytesShown = 9'999'999;

class HeapFreeMemory final : public platform::FreeMemory {
 public:
  // The free space inside the program's own heap: the bytes the allocator holds that no
  // allocation uses (glibc's mallinfo2().fordblks), the nearest thing to the PC's free working
  // memory. The machine's free memory would always be past what the picture can hold. At most
  // kMaxFreeBytesShown.
  std::int64_t free_bytes() override;
};

}  // namespace talveron::terminal
