/*
 * Answers city-key reads from one sorted vector held in memory. The constructor turns each record
 * into an entry of folded key and unfolded record and sorts them once; the entries do not change
 * after that. A read builds its search key the same way, finds the place by binary search and
 * walks forward, copying each record into buffer_ and adding its number to the caller's list. All
 * reads share buffer_, so it holds just the last record.
 */
#include "bench/memory_floor.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "data/declarations.h"

namespace talveron::bench {
namespace {

// The city key's value: CITY, STATE, ZIP at full width, as the record holds them in that order.
constexpr std::size_t kValueLength = kRecordLength;

}  // namespace

MemoryFloor::MemoryFloor(const Records& records) {
  entries_.reserve(static_cast<std::size_t>(records.size()));
  for (std::int64_t n = 1; n <= records.size(); ++n) {
    Entry entry;
    entry.key = key_of(records.record(n), n);
    std::memcpy(entry.record.data(), records.record(n).data(), kRecordLength);
    entries_.push_back(entry);
  }
  // The record number closes each key, so records with the same city, state and ZIP code stay
  // apart and come in record order.
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return std::memcmp(a.key.data(), b.key.data(), kKeyLength) < 0;
  });
}

MemoryFloor::Key MemoryFloor::key_of(std::string_view record, std::int64_t number) {
  Key key;
  for (std::size_t i = 0; i < kValueLength; ++i) key[i] = data::fold_case(record[i]);
  // Highest byte first, so that memcmp orders the bytes as the numbers: 255 is 0, 0, 0, 255 and
  // 258 is 0, 0, 1, 2. With the lowest byte first, 258 would sort before 255.
  const auto n = static_cast<std::uint32_t>(number);
  key[kValueLength] = static_cast<char>(n >> 24);
  key[kValueLength + 1] = static_cast<char>(n >> 16);
  key[kValueLength + 2] = static_cast<char>(n >> 8);
  key[kValueLength + 3] = static_cast<char>(n);
  return key;
}

std::size_t MemoryFloor::lower_bound(const Key& key) const {
  const auto at =
      std::lower_bound(entries_.begin(), entries_.end(), key, [](const Entry& entry, const Key& k) {
        return std::memcmp(entry.key.data(), k.data(), kKeyLength) < 0;
      });
  return static_cast<std::size_t>(at - entries_.begin());
}

void MemoryFloor::read(std::size_t at, RowNumbers& rows) {
  const Entry& entry = entries_[at];
  std::memcpy(buffer_.data(), entry.record.data(), kRecordLength);
  // Read as unsigned char because plain char may be signed, and a byte of 128 or more would then
  // spread its sign into the higher bits.
  const auto* n = reinterpret_cast<const unsigned char*>(entry.key.data() + kValueLength);
  rows.push_back(static_cast<std::int64_t>(static_cast<std::uint32_t>(n[0]) << 24 |
                                           static_cast<std::uint32_t>(n[1]) << 16 |
                                           static_cast<std::uint32_t>(n[2]) << 8 | n[3]));
}

void MemoryFloor::locate_page(std::string_view city, RowNumbers& rows) {
  rows.clear();
  std::array<char, kRecordLength> record;
  record.fill(' ');
  std::memcpy(record.data(), city.data(), std::min(city.size(), record.size()));
  // Record numbers start at 1, so number 0 puts the search before all entries that share this key
  // value.
  std::size_t at = lower_bound(key_of(std::string_view(record.data(), record.size()), 0));
  for (std::size_t end = std::min(at + 12, entries_.size()); at < end; ++at) read(at, rows);
}

void MemoryFloor::scroll_row(std::string_view record, std::int64_t number, RowNumbers& rows) {
  rows.clear();
  std::size_t at = lower_bound(key_of(record, number));
  for (std::size_t end = std::min(at + 2, entries_.size()); at < end; ++at) read(at, rows);
}

double MemoryFloor::next_rows(std::string_view record, std::int64_t number, int steps,
                              RowNumbers& rows) {
  rows.clear();
  std::size_t at = lower_bound(key_of(record, number));
  if (at < entries_.size()) read(at, rows);
  const auto start = std::chrono::steady_clock::now();
  // The entry at `at` has been read before the clock started. With at = 10 and 3 steps, end is 14
  // and entries 11 to 13 are timed; near the end of the vector fewer are.
  const std::size_t end = std::min(at + 1 + static_cast<std::size_t>(steps), entries_.size());
  for (++at; at < end; ++at) read(at, rows);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace talveron::bench
