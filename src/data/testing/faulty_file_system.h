#pragma once
// A file system that wraps another and fails on request, for tests. It counts every call made
// through it (open, rename, remove, lock, list_names, id_of, can_create_files) or through the
// files it opened (read_at, write_at, size, truncate, sync, id, lock) and can
//   - fail exactly the Nth call from now with a chosen errno (the call does nothing), or
//   - fail every call that changes the disk from the Nth on, with a chosen errno, until reset:
//     writing breaks down, even where a full disk would still let a file be written over, or
//   - "crash" at the Nth call: that call and every later one fail with EIO and do nothing, as
//     if the machine had stopped there. The test then calls MemoryFileSystem::crash() on the
//     inner file system and reopens with fresh objects.
// Apart from the counted faults it can stand for a disk that has filled up (fill_disk).

#include <cstdint>
#include <memory>

#include "data/fs/file_system.h"

namespace talveron::data {

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner);

  Result<std::unique_ptr<File>> open(const std::string& name, OpenMode mode) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status remove(const std::string& name) override;
  Result<std::unique_ptr<FileLock>> lock(const std::string& name, LockKind kind) override;
  Result<std::vector<std::string>> list_names() override;
  Result<FileId> id_of(const std::string& name) override;
  Status can_create_files() override;

  // Call n (1 = the next call) fails with errno_value; the others pass through.
  void fail_call(std::int64_t n, int errno_value);
  // From call n on, every write_at, truncate, rename, remove and open that creates fails with
  // errno_value and does nothing; reads, sizes, syncs and locks pass.
  void fail_writes_from_call(std::int64_t n, int errno_value);
  // Call n and all after it fail with EIO.
  void crash_at_call(std::int64_t n);
  // While full, a write_at that would make its file longer fails with ENOSPC and does nothing,
  // as on a disk without a free block; writing within a file and shrinking it still work.
  void fill_disk(bool full);
  // Forgets any armed fault and a full disk, and starts counting from zero again.
  void reset();

  std::int64_t calls() const;   // calls since the last arming or reset
  bool fault_happened() const;  // whether the armed call was reached

  // Shared with the files this file system opened, which may outlive an arming.
  struct State {
    std::int64_t calls = 0;
    std::int64_t target = 0;  // 0: nothing armed
    int error = 0;            // the errno value a fault fails with
    bool crash = false;
    bool writes_only = false;  // from the target on, the calls that change the disk fail
    bool full = false;
    bool happened = false;
    // Counts one call (`writes`: one that changes the disk); returns the errno value it must
    // fail with, 0 for none.
    int next_call(bool writes);
  };

 private:
  void arm(State fault);

  FileSystem& inner_;
  std::shared_ptr<State> state_;
};

}  // namespace talveron::data
