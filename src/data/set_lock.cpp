#include "data/set_lock.h"

#include <cerrno>

#include "data/commit_journal.h"
#include "data/errors.h"
#include "data/file_set.h"

namespace talveron::data {

namespace {

bool is_refusal(SysError error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace

// refused: the lock file cannot be made, so no lock can be had at all.
ErrorCode SetLock::take(FileSystem& fs, const FileDecl& decl, LockKind kind, bool& refused) {
  refused = false;
  auto locked = fs.lock(lock_file_name(decl), kind);
  if (locked.ok()) {
    lock_ = std::move(locked.value);
    return error::kNone;
  }
  if (is_refusal(locked.error)) {
    refused = true;
    return error::kNone;
  }
  return error_from_errno(locked.error);  // EWOULDBLOCK gives kFileInUse
}

ErrorCode SetLock::acquire(NotingFileSystem& fs, const FileDecl& decl, SetAccess access) {
  if (held_) return error::kNone;
  bool refused = false;
  if (access == SetAccess::kWrite) {
    if (ErrorCode e = take(fs, decl, LockKind::kExclusive, refused)) return e;
    if (!refused) {
      if (ErrorCode e = finish_commit(fs, decl)) {
        release();
        return e;
      }
      fs.set_quiet(true);
      remove_leftovers(fs, decl);  // what cannot be removed stays, and check names it
      fs.set_quiet(false);
    }
    held_ = true;
    writable_ = !refused;
    return error::kNone;
  }
  if (ErrorCode e = take(fs, decl, LockKind::kShared, refused)) return e;
  if (!refused && has_journal(fs, decl)) {
    // A writer was killed after its commit point: finish its work before reading.
    lock_.reset();
    if (ErrorCode e = take(fs, decl, LockKind::kExclusive, refused)) return e;
    if (ErrorCode e = finish_commit(fs, decl)) {
      release();
      return e;
    }
    lock_.reset();
    if (ErrorCode e = take(fs, decl, LockKind::kShared, refused)) return e;
  }
  held_ = true;
  writable_ = false;
  return error::kNone;
}

void SetLock::release() {
  lock_.reset();
  held_ = false;
  writable_ = false;
}

}  // namespace talveron::data
