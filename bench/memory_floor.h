#pragma once
// The in-memory floor under a read of the city key: the same entries as our key file holds
// them (the folded key value, the record number big-endian, the whole record: 58 bytes), in a
// sorted std::vector. A locate is lower_bound and a step is the next element, each read copying
// the record out as NEXT does into the record buffer. No file can read its keys for less, so
// ours / floor says how far a read is from the limit.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "bench/bench_records.h"
#include "bench/row_numbers.h"

namespace talveron::bench {

class MemoryFloor {
 public:
  explicit MemoryFloor(const Records& records);

  // The same reads as OursSide's, on the vector.
  void locate_page(std::string_view city, RowNumbers& rows);
  void scroll_row(std::string_view record, std::int64_t number, RowNumbers& rows);
  double next_rows(std::string_view record, std::int64_t number, int steps, RowNumbers& rows);

  std::size_t bytes() const { return entries_.size() * sizeof(Entry); }

 private:
  static constexpr std::size_t kKeyLength = kRecordLength + 4;  // key value and record number
  struct Entry {
    std::array<char, kKeyLength> key;
    std::array<char, kRecordLength> record;
  };
  using Key = std::array<char, kKeyLength>;

  static Key key_of(std::string_view record, std::int64_t number);
  std::size_t lower_bound(const Key& key) const;
  void read(std::size_t at, RowNumbers& rows);

  std::vector<Entry> entries_;
  std::array<char, kRecordLength> buffer_{};  // the record read last
};

}  // namespace talveron::bench
