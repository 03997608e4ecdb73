#pragma once
// One writer at a time on a file set, and readers only while nobody writes. Every process that
// writes a set (the program for as long as its files are open; talveron-db import, rebuild and
// repair while they run) holds two exclusive locks: that of the set's lock file, TALVERON.LOCK,
// and that of the data file itself, TALVERON.DAT, through a descriptor of its own (the opener of
// the data file checks that its own descriptor is open on the same file). Readers (export, find,
// check) hold both shared. Nobody waits: a lock that is held elsewhere is refused at
// once with kFileInUse ("FILE IN USE"), before anything has been read or changed.
//
// The lock file keeps writers apart while there is no data file yet (an import into an empty
// directory, CREATE). The data file's lock keeps out a second writer of that file whatever
// became of the lock file and whatever name the other reaches the file by: one that came after
// the lock file was removed and made anew, or one in another directory whose TALVERON.DAT is a
// link to this one. Both are flock() locks, which belong to an open file, so two holders
// conflict in one process as in two (file_system.h).
//
// A name can be given to another file between opening it and locking it: after each lock, the
// name must still name the file locked, or taking it is tried again, and after a few tries
// refused with kFileInUse. While a writer holds the set, check_in_place() tells whether both
// names still name its files; the program asks before every change, and refuses the change when
// the lock file was removed or replaced (another writer may be at work under the new one) or the
// data file was.
//
// Whoever takes the lock for writing first finishes a commit that a kill interrupted
// (commit_journal.h) and removes the temporaries that earlier runs left behind. A reader that
// finds an unfinished commit takes the exclusive lock for as long as it takes to finish it.
//
// A writer needs its directory: a rebuild after a crash, an import and a repair make new files
// there. Where the directory cannot take new files (it may not be written, or is on a read-only
// mount), a writer holds the set as a reader does and may only read. Where not even the lock
// file can be made, there is no lock file to hold, and the data file's lock is the only one.
//
// A lock file is made only where its set is: beside its data file, where a commit is to put one
// in place (its journal is there), or for a writer that makes the data file (kCreate: an import,
// CREATE, a repair). Reading or opening a set that is not there leaves the directory as it was.

#include <memory>
#include <string>

#include "data/declarations.h"
#include "data/errors.h"
#include "data/fs/file_system.h"

namespace talveron::data {

// kCreate is kWrite for a writer that makes the data file, which may be missing until then.
enum class SetAccess { kRead, kWrite, kCreate };

class SetLock {
 public:
  // Takes the lock for the access, unless it is held already. kFileInUse when another process
  // holds it, kInvalidDataFile when an unfinished commit's journal is damaged, kFileNotFound
  // (taking nothing, making no lock file) when neither the data file, its lock file nor a
  // journal is there and the access is not kCreate, or the system's failure. With kWrite or
  // kCreate, writable() then tells whether writing is allowed.
  Status acquire(FileSystem& fs, const FileDecl& decl, SetAccess access);
  // After this holder put a new data file in place (CREATE): the data file's lock moves to it.
  Status lock_new_data_file(FileSystem& fs, const FileDecl& decl);
  void release();
  bool held() const { return held_; }
  bool writable() const { return writable_; }

  // Whether `file`, the data file as its caller opened it, is the file locked here: kFileInUse
  // when the name was given to another file in between.
  Status confirm_data_file(File& file, const FileDecl& decl);
  // Whether the lock file and the data file held are still there under their names: kFileInUse
  // saying which was removed or replaced, or the system's failure to tell.
  Status check_in_place(FileSystem& fs, const FileDecl& decl);

 private:
  Status take(FileSystem& fs, const FileDecl& decl, LockKind kind, bool& refused);
  Status finish_for_reader(FileSystem& fs, const FileDecl& decl, bool& refused);
  Status lock_data_file(FileSystem& fs, const FileDecl& decl);

  std::unique_ptr<FileLock> lock_;
  std::unique_ptr<File> data_file_;  // open only for its lock
  FileId data_id_;
  LockKind kind_ = LockKind::kShared;
  bool held_ = false;      // acquired, with or without a lock file
  bool writable_ = false;  // the exclusive lock is held
};

}  // namespace talveron::data
