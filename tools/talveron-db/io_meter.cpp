/*
 * Wraps a file system so that the bytes its files read and write are counted and can drive a
 * progress bar. Files from open and create_scratch are wrapped in a MeteredFile; other calls go
 * straight to the inner file system. The meter and its files share one Count, whose mutex guards
 * the byte total and the Progress pointer.
 */
#include "tools/talveron-db/io_meter.h"

#include <utility>

namespace talveron::dbtool {
namespace {

// Forwards each call to the file it owns and counts reads and writes that succeed. Its shared_ptr
// keeps the Count alive even when the file outlives the meter.
class MeteredFile : public data::File {
 public:
  MeteredFile(std::unique_ptr<data::File> inner, std::shared_ptr<IoMeter::Count> count)
      : inner_(std::move(inner)), count_(std::move(count)) {}

  data::Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    data::Result<std::size_t> got = inner_->read_at(offset, out);
    // Counts what was read, not what was asked for: a read of 4096 bytes that gets 100 at the end
    // of a file adds 100.
    if (got.ok()) count_->add(got.value);
    return got;
  }
  data::Status write_at(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    data::Status status = inner_->write_at(offset, data);
    if (status.ok()) count_->add(data.size());
    return status;
  }
  data::Result<std::uint64_t> size() override { return inner_->size(); }
  data::Status truncate(std::uint64_t size) override { return inner_->truncate(size); }
  data::Status sync() override { return inner_->sync(); }
  data::Result<data::FileId> id() override { return inner_->id(); }
  data::Status lock(data::LockKind kind) override { return inner_->lock(kind); }

 private:
  std::unique_ptr<data::File> inner_;
  std::shared_ptr<IoMeter::Count> count_;
};

}  // namespace

IoMeter::IoMeter(data::FileSystem& inner) : inner_(inner), count_(std::make_shared<Count>()) {}

// Files opened through it may outlive a progress bar they reported to.
IoMeter::~IoMeter() {
  std::lock_guard lock(count_->mutex);
  count_->progress = nullptr;
}

data::Result<std::unique_ptr<data::File>> IoMeter::open(const std::string& name,
                                                        data::OpenMode mode) {
  return metered(inner_.open(name, mode));
}

data::Result<std::unique_ptr<data::File>> IoMeter::create_scratch(const std::string& name) {
  return metered(inner_.create_scratch(name));
}

data::Result<std::unique_ptr<data::File>> IoMeter::metered(
    data::Result<std::unique_ptr<data::File>> opened) {
  // A failed open is returned as it came, so callers can still test its status for ENOENT.
  if (opened.ok()) opened.value = std::make_unique<MeteredFile>(std::move(opened.value), count_);
  return opened;
}

data::Status IoMeter::rename(const std::string& from, const std::string& to) {
  return inner_.rename(from, to);
}

data::Status IoMeter::remove(const std::string& name) { return inner_.remove(name); }

data::Status IoMeter::remove_scratch(const std::string& name) {
  return inner_.remove_scratch(name);
}

data::Result<std::unique_ptr<data::FileLock>> IoMeter::lock(const std::string& name,
                                                            data::LockKind kind) {
  return inner_.lock(name, kind);
}

data::Result<std::vector<std::string>> IoMeter::list_names() { return inner_.list_names(); }

data::Result<data::FileId> IoMeter::id_of(const std::string& name) { return inner_.id_of(name); }

data::Status IoMeter::can_create_files() { return inner_.can_create_files(); }

void IoMeter::report_to(Progress* progress) {
  std::lock_guard lock(count_->mutex);
  // The total restarts with every call, also with nullptr, so moved() has to be read before
  // reporting is switched off. Both fields change under one lock, so that bytes of an earlier step
  // are not left in the new one's total.
  count_->bytes = 0;
  count_->progress = progress;
}

std::int64_t IoMeter::moved() const {
  std::lock_guard lock(count_->mutex);
  return count_->bytes;
}

std::int64_t IoMeter::file_size(const std::string& name) {
  data::Result<std::unique_ptr<data::File>> opened = inner_.open(name, data::OpenMode::kReadOnly);
  // A file that is missing or cannot be opened or measured gives 0, the same as an empty one.
  if (!opened.ok()) return 0;
  data::Result<std::uint64_t> size = opened.value->size();
  return size.ok() ? static_cast<std::int64_t>(size.value) : 0;
}

}  // namespace talveron::dbtool
