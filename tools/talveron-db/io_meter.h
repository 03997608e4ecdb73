#pragma once
// A file system that passes every call through to another and counts the bytes read and
// written, for a progress bar over work done inside the keyed files (check, rebuild, repair,
// building keys), which report no progress of their own: the bytes they move are how far they
// are.

#include <cstdint>
#include <memory>
#include <mutex>

#include "data/fs/file_system.h"
#include "tools/talveron-db/progress.h"

namespace talveron::dbtool {

class IoMeter : public data::FileSystem {
 public:
  explicit IoMeter(data::FileSystem& inner);
  ~IoMeter() override;

  data::Result<std::unique_ptr<data::File>> open(const std::string& name,
                                                 data::OpenMode mode) override;
  data::Status rename(const std::string& from, const std::string& to) override;
  data::Status remove(const std::string& name) override;
  data::Result<std::unique_ptr<data::File>> create_scratch(const std::string& name) override;
  data::Status remove_scratch(const std::string& name) override;
  data::Result<std::unique_ptr<data::FileLock>> lock(const std::string& name,
                                                     data::LockKind kind) override;
  data::Result<std::vector<std::string>> list_names() override;
  data::Result<data::FileId> id_of(const std::string& name) override;
  data::Status can_create_files() override;

  // From now on, the bytes moved since this call go to progress->update(); nullptr stops it.
  void report_to(Progress* progress);

  // Bytes read and written since the last report_to().
  std::int64_t moved() const;

  // The size of a file of the directory, 0 when it cannot be told.
  std::int64_t file_size(const std::string& name);

  // Shared with the files this one opened, which threads of an import use at once.
  struct Count {
    std::mutex mutex;  // guards the rest
    std::int64_t bytes = 0;
    Progress* progress = nullptr;
    void add(std::size_t n) {
      std::lock_guard lock(mutex);
      bytes += static_cast<std::int64_t>(n);
      if (progress != nullptr) progress->update(bytes);
    }
  };

 private:
  // The file opened, counting what moves through it.
  data::Result<std::unique_ptr<data::File>> metered(
      data::Result<std::unique_ptr<data::File>> opened);

  data::FileSystem& inner_;
  std::shared_ptr<Count> count_;
};

}  // namespace talveron::dbtool
