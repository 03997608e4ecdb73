#pragma once
// The real file system: bare names inside one directory. The directory is opened once, at the
// first call that needs it, and every call works relative to that descriptor (openat, renameat,
// unlinkat, fstatat), so that a directory whose path is near the system's limit works like any
// other, and the set stays the one first opened if the directory is renamed. Opened files close
// on exec; sync is fdatasync; rename, remove and the creation of a file also sync the
// directory, so that the change of name survives a crash once the call returns (those of a
// scratch file do not: its name need not survive). Locks are flock() locks on their own open
// file, so they conflict between two holders in one process as between two processes.

#include <string>
#include <string_view>

#include "data/fs/file_system.h"

namespace talveron::data {

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string directory);
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  Result<std::unique_ptr<File>> open(const std::string& name, OpenMode mode) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status remove(const std::string& name) override;
  Result<std::unique_ptr<File>> create_scratch(const std::string& name) override;
  Status remove_scratch(const std::string& name) override;
  Result<std::unique_ptr<FileLock>> lock(const std::string& name, LockKind kind) override;
  Result<std::vector<std::string>> list_names() override;
  Result<FileId> id_of(const std::string& name) override;
  Status can_create_files() override;

 private:
  // The directory's descriptor, opened at the first call; -1 (errno set) when it cannot be.
  int directory();
  // The failure of `operation` on `name`; ENOENT becomes ENOTDIR when the directory itself is
  // missing, so that it reads "PATH NOT FOUND" rather than "FILE NOT FOUND".
  Status failure(int errno_value, std::string_view operation, const std::string& name);
  Status sync_directory();
  // Whether a change of name is to survive a crash once the call returns.
  enum class Naming { kDurable, kScratch };
  Result<std::unique_ptr<File>> open_file(const std::string& name, OpenMode mode, Naming naming);
  Status remove_file(const std::string& name, Naming naming);

  std::string directory_;
  int directory_fd_ = -1;
};

}  // namespace talveron::data
