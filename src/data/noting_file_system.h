#pragma once
// A file system that passes every call through to another and notes the first one that fails
// since the last reset: the operation, the file and the system's own words, such as "writing
// TALVERON.CITYKEY: No space left on device". The keyed files run on one, so that every error
// that comes from the file system can name its file and operation without each layer below
// carrying names along.

#include <string>

#include "data/file_system.h"

namespace talveron::data {

class NotingFileSystem : public FileSystem {
 public:
  explicit NotingFileSystem(FileSystem& inner) : inner_(inner) {}

  IoResult<std::unique_ptr<File>> open(const std::string& name, OpenMode mode) override;
  IoStatus rename(const std::string& from, const std::string& to) override;
  IoStatus remove(const std::string& name) override;
  IoResult<std::unique_ptr<FileLock>> lock(const std::string& name, LockKind kind) override;
  IoResult<std::vector<std::string>> list_names() override;

  // The first failure since reset(), blank when there was none.
  const std::string& note() const { return note_; }
  void reset() { note_.clear(); }
  // Notes a failure unless one is noted already; returns error.
  SysError note(const std::string& operation, const std::string& name, SysError error);
  // While quiet, failures are not noted: for work that may fail without the operation failing,
  // such as removing what earlier runs left behind, so that it is never named as the cause of
  // a later error.
  void set_quiet(bool quiet) { quiet_ = quiet; }

 private:
  FileSystem& inner_;
  std::string note_;
  bool quiet_ = false;
};

}  // namespace talveron::data
