#pragma once
// The records both sides of the benchmark work on: the bundled ZIP codes, and larger sets made
// from them deterministically.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talveron::bench {

constexpr int kRecordLength = 27;  // ZIP:CITY 20, ZIP:STATE 2, ZIP:ZIP 5

// Records of TALVERON.DAT's layout (blank-padded code page 437), one after another; record
// number n is at (n - 1) * kRecordLength.
struct Records {
  std::string bytes;
  std::int64_t size() const { return static_cast<std::int64_t>(bytes.size()) / kRecordLength; }
  std::string_view record(std::int64_t number) const {
    return std::string_view(bytes).substr(static_cast<std::size_t>(number - 1) * kRecordLength,
                                          kRecordLength);
  }
  std::string_view city(std::int64_t number) const { return record(number).substr(0, 20); }
  std::string_view state(std::int64_t number) const { return record(number).substr(20, 2); }
  std::string_view zip(std::int64_t number) const { return record(number).substr(22, 5); }
};

// The ZIP codes of a CSV file as talveron-db imports them.
Records load_csv(const std::string& path);

// n records: the first copy of the sample as it is, each further copy with the cities marked
// by a suffix of their copy and the ZIP codes moved, so that the spread of cities, states and
// ZIP codes stays that of real data.
Records scale(const Records& sample, std::int64_t n);

// The records as CSV, as talveron-db exports them.
void write_csv(const Records& records, const std::string& path);

}  // namespace talveron::bench
