#pragma once
// A file system in memory, for tests. Each file keeps the bytes written and the bytes last
// synced; crash() puts every file back to what was last synced, as a power loss would. Creating,
// renaming and removing a file are durable at once. Locks live in the object, so two holders
// conflict as two processes would; a crash releases none of them (tests drop their objects).

#include <cstdint>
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

  // Every file loses what was written since its last sync.
  void crash();
  // Opening a read-only file for writing fails with EACCES; reading it still works.
  void set_read_only(const std::string& name, bool read_only);
  std::vector<std::string> list() const;  // the file names, sorted
  bool exists(const std::string& name) const;
  // The current (written) bytes of a file, empty when there is none.
  std::vector<std::uint8_t> contents(const std::string& name) const;
  // Puts a file with these bytes in place, synced: for fixtures and for damaging files.
  void set_contents(const std::string& name, std::vector<std::uint8_t> bytes);

  struct Node {
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> synced;
    bool read_only = false;
  };
  // The holders of one lock name.
  struct LockState {
    int shared = 0;
    bool exclusive = false;
  };
  // Lock files cannot be created while this is set (a directory that refuses new names).
  void set_directory_read_only(bool read_only) { directory_read_only_ = read_only; }

 private:
  std::map<std::string, std::shared_ptr<Node>> files_;
  std::map<std::string, std::shared_ptr<LockState>> locks_;
  bool directory_read_only_ = false;
};

}  // namespace talveron::data
