#include "data/set/set_lock.h"

#include "data/errors.h"
#include "data/set/commit_journal.h"
#include "data/set/file_set.h"

namespace talveron::data {

namespace {

bool is_refusal(const Status& status) { return status.code() == error::kAccessDenied; }

}  // namespace

// refused: the lock file cannot be made, so no lock can be had at all.
Status SetLock::take(FileSystem& fs, const FileDecl& decl, LockKind kind, bool& refused) {
  refused = false;
  const std::string name = lock_file_name(decl);
  auto locked = fs.lock(name, kind);
  if (locked.ok()) {
    lock_ = std::move(locked.value);
    return {};
  }
  if (is_refusal(locked.status)) {
    refused = true;
    return {};
  }
  if (locked.status.code() == error::kFileInUse) {
    return Status(error::kFileInUse, name + " is held by another process");
  }
  return locked.status;
}

Status SetLock::acquire(FileSystem& fs, const FileDecl& decl, SetAccess access) {
  if (held_) return {};
  bool refused = false;
  if (access == SetAccess::kWrite) {
    if (Status e = take(fs, decl, LockKind::kExclusive, refused)) return e;
    if (!refused) {
      if (Status e = finish_commit(fs, decl)) {
        release();
        return e;
      }
      remove_leftovers(fs, decl);  // what cannot be removed stays, and check names it
    }
    held_ = true;
    writable_ = !refused;
    return {};
  }
  if (Status e = take(fs, decl, LockKind::kShared, refused)) return e;
  if (!refused && has_journal(fs, decl)) {
    // A writer was killed after its commit point: finish its work before reading.
    lock_.reset();
    if (Status e = take(fs, decl, LockKind::kExclusive, refused)) return e;
    if (Status e = finish_commit(fs, decl)) {
      release();
      return e;
    }
    lock_.reset();
    if (Status e = take(fs, decl, LockKind::kShared, refused)) return e;
  }
  held_ = true;
  writable_ = false;
  return {};
}

void SetLock::release() {
  lock_.reset();
  held_ = false;
  writable_ = false;
}

}  // namespace talveron::data
