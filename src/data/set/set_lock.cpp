#include "data/set/set_lock.h"

#include <cerrno>
#include <string_view>

#include "data/errors.h"
#include "data/set/commit_journal.h"
#include "data/set/file_set.h"

namespace talveron::data {

namespace {

// How often a lock is taken again when its name was given to another file meanwhile.
constexpr int kLockTries = 3;

constexpr std::string_view kWhileLocking = "while it was being locked";
constexpr std::string_view kWhileOpen =
    "while Talveron had the files open: no change is made to them until Talveron is started "
    "again";

bool is_refusal(const Status& status) { return status.code() == error::kAccessDenied; }

// Whether `name` still names the file `locked`; kFileInUse saying what became of it, `when`.
Status still_named(FileSystem& fs, const std::string& name, const FileId& locked,
                   std::string_view when) {
  Result<FileId> now = fs.id_of(name);
  if (now.status.system_error() == ENOENT) {
    return Status(error::kFileInUse, name + " was removed " + std::string(when));
  }
  if (!now.ok()) return now.status;
  if (now.value != locked) {
    return Status(error::kFileInUse, name + " was replaced " + std::string(when));
  }
  return {};
}

// The data file, opened for its lock alone: for reading and writing where it may be written
// (an exclusive lock on a network file system asks for that), else for reading.
Result<std::unique_ptr<File>> open_for_lock(FileSystem& fs, const std::string& name,
                                            LockKind kind) {
  if (kind == LockKind::kExclusive) {
    auto opened = fs.open(name, OpenMode::kReadWrite);
    if (opened.ok() || opened.status.system_error() == ENOENT) return opened;
  }
  return fs.open(name, OpenMode::kReadOnly);
}

// kFileNotFound, as opening the data file says it, when the set is not there at all: no data
// file, no lock file and no journal of a commit that would put one in place; then no lock file
// is made. Or the system's failure to tell.
Status set_is_there(FileSystem& fs, const FileDecl& decl) {
  Result<FileId> data = fs.id_of(std::string(decl.name));
  if (data.status.system_error() != ENOENT) return data.status;
  Result<FileId> lock_file = fs.id_of(lock_file_name(decl));
  if (lock_file.status.system_error() != ENOENT) return lock_file.status;
  if (has_journal(fs, decl)) return {};
  return Status::from_errno(ENOENT, "opening", std::string(decl.name));  // as opening it says
}

}  // namespace

// refused: the lock file cannot be made, so no lock file can be held at all.
Status SetLock::take(FileSystem& fs, const FileDecl& decl, LockKind kind, bool& refused) {
  refused = false;
  const std::string name = lock_file_name(decl);
  for (int attempt = 1;; ++attempt) {
    auto locked = fs.lock(name, kind);
    if (is_refusal(locked.status)) {
      refused = true;
      return {};
    }
    if (locked.status.code() == error::kFileInUse) {
      return Status(error::kFileInUse, name + " is held by another process");
    }
    if (!locked.ok()) return locked.status;
    Status placed = still_named(fs, name, locked.value->id(), kWhileLocking);
    if (placed.ok()) {
      lock_ = std::move(locked.value);
      return {};
    }
    if (placed.code() != error::kFileInUse || attempt == kLockTries) return placed;
  }
}

// A writer was killed after its commit point: its work is finished before reading.
Status SetLock::finish_for_reader(FileSystem& fs, const FileDecl& decl, bool& refused) {
  if (!has_journal(fs, decl)) return {};
  lock_.reset();
  if (Status e = take(fs, decl, LockKind::kExclusive, refused)) return e;
  if (!refused) {
    if (Status e = finish_commit(fs, decl)) return e;
  }
  lock_.reset();
  return take(fs, decl, LockKind::kShared, refused);
}

// Locks the data file, when there is one and it is not locked yet. A data file that is missing
// leaves the lock file alone to keep the set.
Status SetLock::lock_data_file(FileSystem& fs, const FileDecl& decl) {
  if (data_file_) return {};
  const std::string name(decl.name);
  for (int attempt = 1;; ++attempt) {
    auto opened = open_for_lock(fs, name, kind_);
    if (opened.status.system_error() == ENOENT) return {};
    if (!opened.ok()) return opened.status;
    Status locked = opened.value->lock(kind_);
    if (locked.code() == error::kFileInUse) {
      return Status(error::kFileInUse,
                    name + " itself is held by another process, perhaps by another name (a link)");
    }
    if (!locked.ok()) return locked;
    Result<FileId> id = opened.value->id();
    if (!id.ok()) return id.status;
    Status placed = still_named(fs, name, id.value, kWhileLocking);
    if (placed.ok()) {
      data_file_ = std::move(opened.value);
      data_id_ = id.value;
      return {};
    }
    if (placed.code() != error::kFileInUse || attempt == kLockTries) return placed;
  }
}

Status SetLock::acquire(FileSystem& fs, const FileDecl& decl, SetAccess access) {
  if (held_) return {};
  bool writer = access != SetAccess::kRead;
  if (writer) {
    Status directory = fs.can_create_files();
    if (is_refusal(directory)) {
      writer = false;  // it may only read, so it holds the set as a reader
    } else if (directory) {
      return directory;
    }
  }
  if (access != SetAccess::kCreate) {
    if (Status e = set_is_there(fs, decl)) return e;
  }
  kind_ = writer ? LockKind::kExclusive : LockKind::kShared;
  bool refused = false;
  if (Status e = take(fs, decl, kind_, refused)) return e;
  if (!refused) {
    Status finished = writer ? finish_commit(fs, decl) : finish_for_reader(fs, decl, refused);
    if (finished) {
      release();
      return finished;
    }
  }
  if (Status e = lock_data_file(fs, decl)) {
    release();
    return e;
  }
  if (writer && !refused) {
    remove_leftovers(fs, decl);  // what cannot be removed stays, and check names it
  }
  held_ = true;
  writable_ = writer && !refused;
  return {};
}

Status SetLock::lock_new_data_file(FileSystem& fs, const FileDecl& decl) {
  data_file_.reset();
  return lock_data_file(fs, decl);
}

Status SetLock::confirm_data_file(File& file, const FileDecl& decl) {
  Result<FileId> id = file.id();
  if (!id.ok()) return id.status;
  if (!data_file_ || id.value != data_id_) {
    return Status(error::kFileInUse,
                  std::string(decl.name) + " was replaced while it was being opened");
  }
  return {};
}

Status SetLock::check_in_place(FileSystem& fs, const FileDecl& decl) {
  if (lock_) {
    if (Status e = still_named(fs, lock_file_name(decl), lock_->id(), kWhileOpen)) return e;
  }
  if (data_file_) {
    if (Status e = still_named(fs, std::string(decl.name), data_id_, kWhileOpen)) return e;
  }
  return {};
}

void SetLock::release() {
  data_file_.reset();
  lock_.reset();
  held_ = false;
  writable_ = false;
}

}  // namespace talveron::data
