#pragma once
// One writer at a time on a file set, and readers only while nobody writes. Every process that
// writes a set (the program for as long as its files are open; talveron-db import, rebuild and
// repair while they run) holds the exclusive lock on the set's lock file, TALVERON.LOCK; readers
// (export, check) hold a shared one. Nobody waits: a lock that is held elsewhere is refused at
// once with kFileInUse ("FILE IN USE"), before anything has been read or changed.
//
// Whoever takes the lock for writing first finishes a commit that a kill interrupted
// (commit_journal.h) and removes the temporaries that earlier runs left behind. A reader that
// finds an unfinished commit takes the exclusive lock for as long as it takes to finish it.
//
// A directory that refuses to create the lock file cannot have been written by anyone of our
// programs under a lock, and will not be: the set is then opened for reading only, unlocked.

#include <memory>
#include <string>

#include "data/declarations.h"
#include "data/errors.h"
#include "data/fs/file_system.h"

namespace talveron::data {

enum class SetAccess { kRead, kWrite };

class SetLock {
 public:
  // Takes the lock for the access, unless it is held already. kFileInUse when another process
  // holds it, kInvalidDataFile when an unfinished commit's journal is damaged, or the system's
  // failure. With kWrite, writable() then tells whether writing is allowed.
  Status acquire(FileSystem& fs, const FileDecl& decl, SetAccess access);
  void release();
  bool held() const { return held_; }
  bool writable() const { return writable_; }

 private:
  Status take(FileSystem& fs, const FileDecl& decl, LockKind kind, bool& refused);

  std::unique_ptr<FileLock> lock_;
  bool held_ = false;      // acquired, with or without a lock file
  bool writable_ = false;  // the exclusive lock is held
};

}  // namespace talveron::data
