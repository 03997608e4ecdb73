#pragma once
// Reading the records of a set that another process holds for writing (set_lock.h), without
// its lock: the data file's slots alone, never the key files, whose pages reach the disk only as
// their writer's cache gives them up and are consistent only once it has closed them.
//
// Why the slots can be read while a writer works on them (docs/file-format.md, "Reading a set in
// use"): a writer changes the data file only slot by slot. Every ADD, PUT and DELETE writes its
// one slot (status, record and its CRC, within one sector) in one write and syncs it before it
// returns; slots are used in order, from the count on, and never given up; and an import, a
// repair or CREATE puts a new data file in place by a rename, which leaves the file this reader
// has open as it was. So a slot reads as the record before a change, the record after it, or,
// while the write is under way, a mix of the two that fails its CRC and is read again.
//
// What a read gives: the live records of the slots the file held when it was opened, each whole,
// as it stood when its slot was read. A record added, changed or deleted during the read may or
// may not be seen so; a change is either wholly there or not at all. A slot that still fails
// its CRC after a few reads spread over a tenth of a second is damaged, and the read fails
// naming it. A failed ADD that its writer took back (the slot emptied, or cut off the file's
// end) was never a record: the slots the file no longer holds at its end are not read.

#include <cstdint>
#include <functional>

#include "data/data_file.h"
#include "data/declarations.h"
#include "data/errors.h"
#include "data/fs/file_system.h"

namespace talveron::data {

// What HeldSetReader::read() passes for each live record: its number and its bytes
// (record_length of them, valid during the call). A failure ends the read with it.
using RecordVisitor = std::function<Status(std::int32_t number, const char* record)>;

class HeldSetReader {
 public:
  explicit HeldSetReader(const FileDecl& decl);

  // Opens the data file by its name for reading, takes no lock, and finds the last slot in use
  // from its header, as OPEN does. kFileNotFound, kInvalidDataFile (not a data file of ours, a
  // damaged header, fewer slots than the header counts), or the system's failure. Throws
  // LayoutMismatch for a foreign layout.
  Status open(FileSystem& fs);
  // The highest record number that read() may pass.
  std::int32_t slot_count() const { return data_.slot_count(); }

  // Passes every live record to visit, in record-number order. kInvalidDataFile naming a
  // record whose slot fails its CRC on every read, or an empty slot before one in use.
  Status read(const RecordVisitor& visit);

 private:
  Status read_again(std::int32_t number, SlotState& state, char* out);
  Status damaged(std::int32_t number) const;

  const FileDecl& decl_;
  DataFile data_;
};

}  // namespace talveron::data
