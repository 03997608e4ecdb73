/*
 * Forwards each call to an inner file system and turns the first failure it sees into a line of
 * text. The files it opens are wrapped as well and report to the same note through a reference, so
 * the file system must outlive them. Error values still reach the caller, and outcomes that are
 * answers, such as a lock held elsewhere, are passed on without a note.
 */
#include "data/noting_file_system.h"

#include <cerrno>
#include <cstring>

namespace talveron::data {

namespace {

// Keeps a copy of the name it was opened under, so its notes use that name even after the file has
// been renamed.
class NotingFile : public File {
 public:
  NotingFile(std::unique_ptr<File> inner, NotingFileSystem& fs, std::string name)
      : inner_(std::move(inner)), fs_(fs), name_(std::move(name)) {}

  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    auto result = inner_->read_at(offset, out);
    if (!result.ok()) fs_.note("reading", name_, result.error);
    return result;
  }
  IoStatus write_at(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    return noted("writing", inner_->write_at(offset, data));
  }
  IoResult<std::uint64_t> size() override {
    auto result = inner_->size();
    if (!result.ok()) fs_.note("reading the size of", name_, result.error);
    return result;
  }
  IoStatus truncate(std::uint64_t new_size) override {
    return noted("truncating", inner_->truncate(new_size));
  }
  IoStatus sync() override { return noted("syncing", inner_->sync()); }

 private:
  IoStatus noted(const char* operation, IoStatus status) {
    if (!status.ok()) fs_.note(operation, name_, status.error);
    return status;
  }

  std::unique_ptr<File> inner_;
  NotingFileSystem& fs_;
  std::string name_;
};

// The creating modes leave the switch for the final return, so a value without a case also reads
// as creating.
const char* opening_for(OpenMode mode) {
  switch (mode) {
    case OpenMode::kReadOnly:
    case OpenMode::kReadWrite:
      return "opening";
    case OpenMode::kCreateTruncate:
    case OpenMode::kCreateExclusive:
      break;
  }
  return "creating";
}

}  // namespace

SysError NotingFileSystem::note(const std::string& operation, const std::string& name,
                                SysError error) {
  // The first text stays until reset, so a failed cleanup after a failed write does not hide the
  // write.
  if (note_.empty() && !quiet_) note_ = operation + " " + name + ": " + std::strerror(error.value);
  return error;
}

IoResult<std::unique_ptr<File>> NotingFileSystem::open(const std::string& name, OpenMode mode) {
  auto result = inner_.open(name, mode);
  // A missing file is an answer the layer asks for (is there a key file?), not a failure.
  if (!result.ok()) {
    // This holds for the creating modes too: an ENOENT from them is returned but not noted.
    if (result.error != ENOENT) note(opening_for(mode), name, result.error);
    return {nullptr, result.error};
  }
  return {std::make_unique<NotingFile>(std::move(result.value), *this, name), {}};
}

IoStatus NotingFileSystem::rename(const std::string& from, const std::string& to) {
  IoStatus status = inner_.rename(from, to);
  // note takes a single name, so the old one goes into the operation: A and B give "renaming A to
  // B: " and the system's words.
  if (!status.ok()) note("renaming " + from + " to", to, status.error);
  return status;
}

IoStatus NotingFileSystem::remove(const std::string& name) {
  IoStatus status = inner_.remove(name);
  // Removing a file that is not there still returns ENOENT, but leaves no note.
  if (!status.ok() && status.error != ENOENT) note("removing", name, status.error);
  return status;
}

IoResult<std::unique_ptr<FileLock>> NotingFileSystem::lock(const std::string& name, LockKind kind) {
  auto result = inner_.lock(name, kind);
  if (!result.ok() && result.error != EWOULDBLOCK) note("locking", name, result.error);
  return result;
}

IoResult<std::vector<std::string>> NotingFileSystem::list_names() {
  auto result = inner_.list_names();
  if (!result.ok()) note("listing", "the directory", result.error);
  return result;
}

}  // namespace talveron::data
