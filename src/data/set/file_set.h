#pragma once
// A file set is a data file with its key files: TALVERON.DAT, TALVERON.STATEKEY, ... Beside
// them it has a lock file (TALVERON.LOCK, set_lock.h), and while new files are being written, a
// journal (TALVERON.COMMIT, commit_journal.h) and temporaries. A temporary is named after the
// file it will replace, a random tag and ".tmp" (TALVERON.CITYKEY.3f9a0c1d2e4b5a69.tmp); it is
// created exclusively, never through a link, so that two writers can never share one and a
// leftover can never redirect a write. Leftovers of runs that were killed are removed by the
// next writer, under the lock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/data_file.h"
#include "data/declarations.h"
#include "data/errors.h"
#include "data/fs/file_system.h"
#include "data/keys/key_build.h"
#include "data/set/commit_journal.h"

namespace talveron::data {

std::string set_base_name(const FileDecl& decl);      // "TALVERON"
std::string lock_file_name(const FileDecl& decl);     // "TALVERON.LOCK"
std::string journal_file_name(const FileDecl& decl);  // "TALVERON.COMMIT"
// The data file and every key file of the set.
std::vector<std::string> set_file_names(const FileDecl& decl);
// Whether name is a temporary of the set, of the exact shape a writer gives it (or gave it, in a
// version without tags): <file>.<16 hex digits>.tmp for each file of the set and its journal,
// <key file>.<16 hex digits>.run.tmp and .check.tmp for sorts, <file>.tmp. Nothing else is
// ever removed as a leftover.
bool is_set_temporary(const FileDecl& decl, const std::string& name);

// What to add to a key file's name for scratch data (sorted runs), new for every call:
// ".<16 hex>.run.tmp" for a writer, ".<16 hex>.check.tmp" for a reader. Its user removes it; a
// leftover is removed like any temporary by the next writer. Readers share the set, so one
// reader cannot tell another's scratch from a leftover: check does not count those.
std::string unique_scratch_suffix(bool reader = false);
bool is_reader_scratch(const std::string& name);

// The set's temporaries in the directory: leftovers, when nobody is writing.
std::vector<std::string> find_leftovers(FileSystem& fs, const FileDecl& decl);
// Removes them; names that cannot be removed (a directory, say) stay, and check reports them.
void remove_leftovers(FileSystem& fs, const FileDecl& decl);

// The temporaries of one writer. The destructor removes every one not put in place.
class Temporaries {
 public:
  Temporaries(FileSystem& fs, const FileDecl& decl);
  ~Temporaries() { remove_all(); }
  Temporaries(const Temporaries&) = delete;
  Temporaries& operator=(const Temporaries&) = delete;

  // Creates the temporary that is to replace final_name at commit(). The new data file comes
  // locked exclusively (set_lock.h), for as long as the caller keeps `file`.
  Status create(const std::string& final_name, std::unique_ptr<File>& file);
  // Puts every file created here in place as one step (commit_journal.h), in the order of
  // creation. The files must be complete and synced. When it fails after the commit point,
  // committed() is true and the detail says so: the new files stand, and whoever opens the set
  // next puts the rest in place.
  Status commit();
  bool committed() const { return keep_; }

 private:
  void remove_all();
  std::string temporary_of(const std::string& name) const;

  FileSystem& fs_;
  const FileDecl& decl_;
  std::string tag_;
  std::vector<Replacement> files_;
  bool keep_ = false;  // committed, or perhaps committed: the files belong to the set now
};

// Writes every key file of the records given to keys as a temporary, current with stamp and
// session. kCreatesDuplicateKey when a unique key would get one value twice.
Status write_key_temporaries(const FileDecl& decl, KeySetBuilder& keys, int page_size,
                             std::uint64_t stamp, std::uint32_t session, Temporaries& temporaries);

// The highest session number that the data file or a key file of the set carries, 0 when none
// says: a writer that makes the set anew numbers its session one higher (next_session), so
// that what it writes is the latest of the set whatever stood there before.
std::uint32_t latest_session(FileSystem& fs, const FileDecl& decl);

}  // namespace talveron::data
