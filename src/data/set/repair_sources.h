#pragma once
// What repair reads of a set (repair.h): the data file's slots and state, each key file's
// header and leaf pages, and the copies of records that the key files give, sorted by record
// number in bounded memory.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/data_file.h"
#include "data/declarations.h"
#include "data/errors.h"
#include "data/fs/file_system.h"
#include "data/keys/entry_sorter.h"
#include "data/keys/key_file.h"

namespace talveron::data {

// What the data file holds: it is read twice, once here to find the damage, once to copy it.
struct DataView {
  explicit DataView(const FileDecl& decl) : file(decl) {}
  DataFile file;
  bool present = false;  // a data file of ours with a state or slots: its sound slots are a version
  bool foreign = false;  // there, but not a data file of ours: nothing in it can be read
  DataState state;       // a stamp of 0 when its header is damaged beyond reading
  std::int32_t end = 0;  // the last slot in use, not counting an unsound tail
  std::int64_t live = 0;
  std::vector<std::int32_t> damaged;  // in increasing order

  // Whether its header counted more slots than it holds: records were cut off its end.
  bool cut_short() const { return state.slots > end; }
  // Whether record n must come from a key file: its slot is damaged, or past the end.
  bool lacks(std::int32_t n) const;
};

// Opens and reads the data file into view, noting on notes what it found amiss. kAccessDenied
// when it may only be read; a file that is not ours is `foreign`, not a failure.
Status read_data(FileSystem& fs, const FileDecl& decl, DataView& view,
                 std::vector<std::string>& notes);

// A record found in key entries, and the key files that hold it in that form.
struct Copy {
  std::string record;
  std::vector<std::string> sources;
};

// The copies of records that key files give, sorted by record number (entry_sorter.h), however
// many there are. An entry is the record number (big-endian), the key, a sequence number (so
// that no two are equal) and the record.
class Copies {
 public:
  Copies(FileSystem& fs, const FileDecl& decl, std::size_t memory);

  Status add(std::int32_t number, int key, const char* record);
  bool empty() const { return sorter_.size() == 0; }
  Status finish();
  // The forms of record n, one per distinct record with the key files that hold it; calls come
  // with increasing n.
  Status versions_of(std::int32_t n, std::vector<Copy>& out);

 private:
  static constexpr int kKeySize = 9;
  static constexpr int kHead = 9;
  void take(std::vector<Copy>& versions);

  const FileDecl& decl_;
  EntrySorter sorter_;
  std::vector<std::uint8_t> entry_;
  std::uint32_t sequence_ = 0;
  const std::uint8_t* next_ = nullptr;
};

// What one key file holds.
struct KeySource {
  std::string name;
  bool readable = false;  // it has a sound header of its key
  KeyFileHeader header;
  int damaged_pages = 0;      // among the pages its header counts
  std::uint64_t entries = 0;  // sound entries read
  std::int32_t highest = 0;   // the highest record number among them
  // Every entry its header counts was read: the file holds every record of its version.
  bool whole() const {
    return readable && damaged_pages == 0 && entries == header.meta.entry_count;
  }
};

// Reads key file k: its header, then every page its header counts, whatever its tree looks
// like. The entries of sound leaves whose record agrees with their key value count; those of
// the records that wanted() names go to copies. A key file that is missing or unreadable is
// not `readable`, and said on notes.
Status read_key_file(FileSystem& fs, const FileDecl& decl, int k,
                     const std::function<bool(std::int32_t)>& wanted, Copies& copies,
                     KeySource& source, std::vector<std::string>& notes);

}  // namespace talveron::data
