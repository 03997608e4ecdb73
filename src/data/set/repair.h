#pragma once
// Repair: every record is kept three or four times, once in its data file slot and once in an
// entry of each key file (entries carry whole records). Repair puts the set back together from
// whichever copy of each record is intact: the data slots that are sound, the key entries for
// the slots that are damaged or were cut off the end of the data file, and then every key file
// anew from the result. It reports the records it restored and each one it could not find in
// any copy, and leaves a consistent set, put in place in one step under the set's lock.
//
// A repaired set is one version of the records that existed, never a mix of two. A version is
// what the files of one stamp hold (data_file.h): the data file's sound slots are its version,
// and only key files of the same stamp give it records. Key files of another stamp (a data file
// put back from a backup, or copied from another set, beside them) are another version; but the
// older key files beside a data file that a session which did not end left dirty are no version
// at all (that session may have written some of their pages), and are made anew. Where files of
// two versions meet, repair keeps one whole version and gives up the other. It chooses by
// itself only after a commit whose journal it had to discard (a kill between the renames, then
// a damaged journal): the later whole version, by session number. Otherwise it changes nothing
// and reports which files hold which version, until the caller chooses the data file's version
// or the latest whole one of the key files (RepairChoice).

#include <cstdint>
#include <string>
#include <vector>

#include "data/declarations.h"
#include "data/fs/file_system.h"
#include "data/keyed_file.h"

namespace talveron::data {

inline constexpr std::size_t kRestoredNamed = 20;

// Which version of the records a repair keeps where files of two versions meet.
enum class RepairChoice {
  kByItself,  // the one version there is, or the later after a discarded commit; else none
  kDataFile,  // the data file's version, whatever the key files hold
  kKeyFiles,  // the latest whole version that the key files hold, whatever the data file holds
};

// One version of the records and the files of the set that hold it.
struct RecordVersion {
  std::uint64_t stamp = 0;         // 0: not known (a data file whose header is damaged)
  std::uint32_t session = 0;       // 0: not known (files of an earlier version)
  std::vector<std::string> files;  // the data file first, then the key files in key order
  std::int64_t records = 0;        // live records, as its files count them
  std::int64_t damaged = 0;        // damaged slots of the data file, when it holds the version
  bool whole = false;              // one of its files holds every one of its records
  bool unfinished = false;         // the data file's, of a session that did not end (dirty)
};

struct RepairReport {
  std::int64_t records = 0;   // live records in the repaired set
  std::int64_t restored = 0;  // records taken from the key files
  // The first kRestoredNamed of them, each as "record 7 restored from TALVERON.CITYKEY" (none
  // when the whole version came from the key files: a note says so).
  std::vector<std::string> restored_lines;
  std::vector<std::int32_t> lost;     // records that no intact copy holds
  std::vector<std::int32_t> unknown;  // slots past the data file's end that no key
                                      // file holds: deleted records, or lost ones
  std::int64_t lost_uncounted = 0;    // records of a version from the key files that were in
                                      // damaged pages of every one of them
  std::vector<std::string> notes;     // other things found and put right
  // Where the files held more than one version: each of them, the data file's first, and which
  // one was kept (-1: none, and nothing was changed). With nothing changed, the version each
  // choice would keep (-1: none).
  std::vector<RecordVersion> versions;
  int kept = -1;
  int data_file_version = -1;
  int key_files_version = -1;
};

// Repairs the set of decl. kFileNotFound when neither the data file nor any key file holds a
// record, kFileInUse when another process holds the set, kAccessDenied when it may not be
// written, kInvalidDataFile when its files hold two versions and the choice does not say which
// to keep (nothing is changed then; report.versions says what they are); the failure's detail
// says what it concerns. Throws LayoutMismatch for a data file of another layout.
Status repair_file_set(FileSystem& fs, const FileDecl& decl, RepairReport& report,
                       Options options = {}, RepairChoice choice = RepairChoice::kByItself);

}  // namespace talveron::data
