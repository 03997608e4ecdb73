/*
 * Packs each record behind its sort key into one entry, lets the external sorter order the
 * entries, and hands back the record part of each. The calls must come in the order add, finish,
 * next.
 */
#include "data/keys/record_sorter.h"

#include <cstring>

#include "data/byte_order.h"
#include "data/keys/key_build.h"

namespace talveron::data {

RecordSorter::RecordSorter(FileSystem& fs, const FileDecl& decl, int key,
                           const std::string& run_name, std::size_t memory)
    : decl_(decl),
      key_(key),
      key_size_(key_length(decl, key) + 4),
      sorter_(fs, run_name, key_size_ + decl.record_length, key_size_, memory),
      entry_(static_cast<std::size_t>(key_size_ + decl.record_length)) {}

Status RecordSorter::add(const char* record, std::int32_t number) {
  fold_key_value(decl_, key_, record, entry_.data());
  // Big-endian, so that comparing bytes compares numbers: 2 is 00 00 00 02 and sorts before 256,
  // 00 00 01 00. With a key value of 10 bytes, the number takes bytes 10 to 13 and the record
  // starts at 14.
  store_be32(entry_.data() + key_size_ - 4, static_cast<std::uint32_t>(number));
  std::memcpy(entry_.data() + key_size_, record, static_cast<std::size_t>(decl_.record_length));
  return sorter_.add(entry_.data());
}

Status RecordSorter::finish() { return sorter_.finish(); }

Status RecordSorter::next(const char*& record) {
  const std::uint8_t* entry = nullptr;
  if (Status e = sorter_.next(entry)) return e;
  record = entry != nullptr ? reinterpret_cast<const char*>(entry + key_size_) : nullptr;
  return {};
}

}  // namespace talveron::data
