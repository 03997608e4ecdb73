#pragma once
// A file system that takes calls from several threads at once, made from one that may not:
// what the key builder's threads and the import writer's own thread need together.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/fs/file_system.h"

namespace talveron::data {

// What the file system behind a SerializedFileSystem takes from several threads at once.
enum class FileCalls {
  kOneAtATime,  // one call at a time, of the file system and of all its files: any file system
  kPerFile,     // calls of different files at once, each file's from one thread at a time, as
                // the files of the POSIX file system (descriptors) take them; the calls of the
                // file system itself (open, rename, remove, ...) still one at a time
};

// Another file system behind one mutex, and with FileCalls::kOneAtATime the files opened
// through it too, so that no call that the file system takes only one at a time overlaps
// another. Nor does their order matter. Its files may outlive it.
class SerializedFileSystem : public FileSystem {
 public:
  SerializedFileSystem(FileSystem& inner, FileCalls calls) : inner_(inner), calls_(calls) {}

  Result<std::unique_ptr<File>> open(const std::string& name, OpenMode mode) override;
  Result<std::unique_ptr<File>> create_scratch(const std::string& name) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status remove(const std::string& name) override;
  Status remove_scratch(const std::string& name) override;
  Result<std::unique_ptr<FileLock>> lock(const std::string& name, LockKind kind) override;
  Result<std::vector<std::string>> list_names() override;
  Result<FileId> id_of(const std::string& name) override;
  Status can_create_files() override;

 private:
  // A file just opened, its calls behind the mutex too when they must be.
  Result<std::unique_ptr<File>> serialized(Result<std::unique_ptr<File>> opened) const;

  FileSystem& inner_;
  const FileCalls calls_;
  std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();  // files outlive this
};

}  // namespace talveron::data
