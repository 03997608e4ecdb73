#pragma once
// Making key files in bulk, for BUILD, CREATE and import: the entries of every live record are
// sorted in memory and the tree is written bottom up, leaves full, in large sequential writes.

#include <cstdint>
#include <vector>

#include "data/data_file.h"
#include "data/declarations.h"
#include "data/file_system.h"
#include "data/key_file.h"

namespace talveron::data {

// The key value of a record: its components at full width, a-z folded to A-Z.
void fold_key_value(const FileDecl& decl, int key, const char* record, std::uint8_t* out);

// One key's entries (key value, record number big-endian, record) and their sorted order.
struct SortedEntries {
  int key_size = 0;
  int entry_size = 0;
  std::vector<std::uint8_t> bytes;  // entry i at i * entry_size, in record order
  std::vector<std::uint32_t> order;  // indexes into bytes, in key order
  std::size_t size() const { return order.size(); }
  const std::uint8_t* at(std::size_t i) const {
    return bytes.data() + std::size_t(order[i]) * entry_size;
  }
};

SortedEntries sort_entries(const FileDecl& decl, int key, const LiveRecords& records);

// Whether two entries in a row share their key value (a unique key would get it twice).
bool has_equal_key_values(const SortedEntries& entries, int key_length);

// The header of a new key file for the key, current with the data file's stamp.
KeyFileHeader new_key_header(const FileDecl& decl, int key, int page_size, std::uint64_t stamp);

// Writes the whole key file (header and tree) to a new, empty file and syncs it. header gives
// the page size, stamp and key; the tree's shape is filled in. Returns an errno value.
int write_key_file(File& file, KeyFileHeader header, const SortedEntries& entries);

}  // namespace talveron::data
