/*
 * Puts a mutex around each call passed to an inner file system and, when calls_ asks for it,
 * around the calls of the files it opens. The public methods take the mutex, forward the call, and
 * return the inner result; the two that open files first pass it through serialized(), which may
 * wrap the file. Wrapped files share ownership of the mutex, so it lasts as long as its last user.
 */
#include "data/fs/serialized_file_system.h"

namespace talveron::data {

namespace {

// A file of the inner file system, each of whose calls waits for the others to end.
class SerializedFile : public File {
 public:
  SerializedFile(std::unique_ptr<File> inner, std::shared_ptr<std::mutex> mutex)
      : inner_(std::move(inner)), mutex_(std::move(mutex)) {}
  // Closing is a call on the inner file too, so it happens here under the mutex. Left to the
  // member's own destructor, it would run after the guard had released the mutex.
  ~SerializedFile() override {
    std::lock_guard lock(*mutex_);
    inner_.reset();
  }
  Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::lock_guard lock(*mutex_);
    return inner_->read_at(offset, out);
  }
  Status write_at(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    std::lock_guard lock(*mutex_);
    return inner_->write_at(offset, data);
  }
  Result<std::uint64_t> size() override {
    std::lock_guard lock(*mutex_);
    return inner_->size();
  }
  Status truncate(std::uint64_t size) override {
    std::lock_guard lock(*mutex_);
    return inner_->truncate(size);
  }
  // The mutex is held for the whole sync, so other calls behind it wait until the disk is done.
  Status sync() override {
    std::lock_guard lock(*mutex_);
    return inner_->sync();
  }
  Result<FileId> id() override {
    std::lock_guard lock(*mutex_);
    return inner_->id();
  }
  Status lock(LockKind kind) override {
    std::lock_guard lock(*mutex_);
    return inner_->lock(kind);
  }

 private:
  std::unique_ptr<File> inner_;
  std::shared_ptr<std::mutex> mutex_;
};

}  // namespace

Result<std::unique_ptr<File>> SerializedFileSystem::open(const std::string& name, OpenMode mode) {
  std::lock_guard lock(*mutex_);
  return serialized(inner_.open(name, mode));
}

// Forwarded as a scratch call: the inherited default would go through open() and make the inner
// file system treat the name as a durable one.
Result<std::unique_ptr<File>> SerializedFileSystem::create_scratch(const std::string& name) {
  std::lock_guard lock(*mutex_);
  return serialized(inner_.create_scratch(name));
}

Status SerializedFileSystem::rename(const std::string& from, const std::string& to) {
  std::lock_guard lock(*mutex_);
  return inner_.rename(from, to);
}

Status SerializedFileSystem::remove(const std::string& name) {
  std::lock_guard lock(*mutex_);
  return inner_.remove(name);
}

Status SerializedFileSystem::remove_scratch(const std::string& name) {
  std::lock_guard lock(*mutex_);
  return inner_.remove_scratch(name);
}

Result<std::unique_ptr<FileLock>> SerializedFileSystem::lock(const std::string& name,
                                                             LockKind kind) {
  std::lock_guard lock(*mutex_);
  return inner_.lock(name, kind);
}

Result<std::vector<std::string>> SerializedFileSystem::list_names() {
  std::lock_guard lock(*mutex_);
  return inner_.list_names();
}

Result<FileId> SerializedFileSystem::id_of(const std::string& name) {
  std::lock_guard lock(*mutex_);
  return inner_.id_of(name);
}

Status SerializedFileSystem::can_create_files() {
  std::lock_guard lock(*mutex_);
  return inner_.can_create_files();
}

// Called with the mutex held, and must not lock it again, since std::mutex is not recursive. A
// failed open passes through unchanged, as does a file under kPerFile, whose calls then bypass the
// mutex.
Result<std::unique_ptr<File>> SerializedFileSystem::serialized(
    Result<std::unique_ptr<File>> opened) const {
  if (opened.ok() && calls_ == FileCalls::kOneAtATime) {
    opened.value = std::make_unique<SerializedFile>(std::move(opened.value), mutex_);
  }
  return opened;
}

}  // namespace talveron::data
