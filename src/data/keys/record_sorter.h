#pragma once
// Records sorted into the order of one key of their declaration in bounded memory, for reading
// a set in key order without its key files: each record goes in as the entry its key file would
// hold (key value, record number, record), through an external sort (entry_sorter.h), so that the
// order is the key file's exactly: key values as unsigned bytes with a-z folded to A-Z, equal
// ones in record-number order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/declarations.h"
#include "data/errors.h"
#include "data/fs/file_system.h"
#include "data/keys/entry_sorter.h"

namespace talveron::data {

class RecordSorter {
 public:
  // memory: bytes for the sort (Options::sort_memory); beyond it the sort keeps its runs in the
  // file run_name (unique_scratch_suffix() in file_set.h), removed when the sorter goes.
  RecordSorter(FileSystem& fs, const FileDecl& decl, int key, const std::string& run_name,
               std::size_t memory);

  Status add(const char* record, std::int32_t number);  // record_length bytes
  // Ends the adding; then next() gives the records in the key's order.
  Status finish();
  // Points record at the next one (record_length bytes, valid until the next call), or at null
  // after the last.
  Status next(const char*& record);

 private:
  const FileDecl& decl_;
  const int key_;
  const int key_size_;  // the key value and the record number
  EntrySorter sorter_;
  std::vector<std::uint8_t> entry_;
};

}  // namespace talveron::data
