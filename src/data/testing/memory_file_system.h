#pragma once
// A file system in memory, for tests. Each file keeps the bytes written and the bytes last
// synced; crash() puts every file back to what was last synced, as a power loss would. Creating,
// renaming and removing a file are durable at once. Names lead to files as on a disk: a file
// removed or replaced under its name lives on for whoever has it open, and link() gives one file
// a second name. Locks belong to the files, so two holders conflict as two processes would, a
// holder whose lock file is removed keeps a lock that keeps nobody out any more, and a crash
// releases none of them (tests drop their objects).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/fs/file_system.h"

namespace talveron::data {

class MemoryFileSystem : public FileSystem {
 public:
  Result<std::unique_ptr<File>> open(const std::string& name, OpenMode mode) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status remove(const std::string& name) override;
  Result<std::unique_ptr<FileLock>> lock(const std::string& name, LockKind kind) override;
  Result<std::vector<std::string>> list_names() override;
  Result<FileId> id_of(const std::string& name) override;
  Status can_create_files() override;

  // Every file loses what was written since its last sync.
  void crash();
  // Opening a read-only file for writing fails with EACCES; reading it still works.
  void set_read_only(const std::string& name, bool read_only);
  // Opening an unreadable file fails with EACCES in every mode (a file without permissions).
  void set_unreadable(const std::string& name, bool unreadable);
  std::vector<std::string> list() const;  // the file names, sorted
  bool exists(const std::string& name) const;
  // The current (written) bytes of a file, empty when there is none.
  std::vector<std::uint8_t> contents(const std::string& name) const;
  // Puts a new file with these bytes in place under the name, synced: for fixtures, for
  // damaging files and for replacing one behind the back of whoever has it open.
  void set_contents(const std::string& name, std::vector<std::uint8_t> bytes);
  // Gives the file `existing` the name `name` in `directory` too (this one, or another memory
  // file system as another directory of the same disk), replacing whatever had it, as a hard or
  // symbolic link would: opening either name opens the one file.
  void link(const std::string& existing, MemoryFileSystem& directory, const std::string& name);
  // While this is set the directory may not be written: no name is made (a lock file neither),
  // renamed or removed.
  void set_directory_read_only(bool read_only) { directory_read_only_ = read_only; }
  // Runs after every lock is taken (of a lock file, or of a file through File::lock) with the
  // name it was taken by, before the call returns: for tests that change the directory at that
  // moment, as another process could.
  void after_each_lock(std::function<void(const std::string& name)> hook) {
    *after_lock_ = std::move(hook);
  }

  // The holders of the lock of one file.
  struct LockState {
    int shared = 0;
    bool exclusive = false;
  };
  // A file; its address is its FileId, unique while anyone has it, as an inode number is.
  struct Node {
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> synced;
    bool read_only = false;
    bool unreadable = false;
    LockState lock;
  };
  using LockHook = std::function<void(const std::string&)>;

 private:
  std::map<std::string, std::shared_ptr<Node>> files_;
  bool directory_read_only_ = false;
  // Shared with the files opened here, which may lock after the call that opened them.
  std::shared_ptr<LockHook> after_lock_ = std::make_shared<LockHook>();
};

}  // namespace talveron::data
