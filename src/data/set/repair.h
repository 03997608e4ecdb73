#pragma once
// Repair: every record is kept three or four times, once in its data file slot and once in an
// entry of each key file (entries carry whole records). Repair puts the set back together from
// whichever copy of each record is intact: the data slots that are sound, the key entries for
// the slots that are damaged or were cut off the end of the data file, and then every key file
// anew from the result. It reports the records it restored and each one it could not find in
// any copy, and leaves a consistent set, put in place in one step under the set's lock.

#include <cstdint>
#include <string>
#include <vector>

#include "data/declarations.h"
#include "data/fs/file_system.h"
#include "data/keyed_file.h"

namespace talveron::data {

inline constexpr std::size_t kRestoredNamed = 20;

struct RepairReport {
  std::int64_t records = 0;   // live records in the repaired set
  std::int64_t restored = 0;  // records taken from the key files
  // The first kRestoredNamed of them, each as "record 7 restored from TALVERON.CITYKEY".
  std::vector<std::string> restored_lines;
  std::vector<std::int32_t> lost;     // records that no intact copy holds
  std::vector<std::int32_t> unknown;  // slots past the data file's end that no key
                                      // file holds: deleted records, or lost ones
  std::vector<std::string> notes;     // other things found and put right
};

// Repairs the set of decl. kFileNotFound when neither the data file nor any key file holds a
// record, kFileInUse when another process holds the set, kAccessDenied when it may not be
// written; the failure's detail says what it concerns. Throws LayoutMismatch for a data file
// of another layout.
Status repair_file_set(FileSystem& fs, const FileDecl& decl, RepairReport& report,
                       Options options = {});

}  // namespace talveron::data
