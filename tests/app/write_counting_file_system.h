#pragma once
// A file system that passes every call through to another and counts, per file name, the calls
// that can change a file's bytes (write_at and truncate through a file it opened). A test that
// sees a file's count unchanged knows the file is unchanged without reading it.

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "data/fs/file_system.h"

namespace talveron::app::testing {

class WriteCountingFileSystem : public data::FileSystem {
 public:
  explicit WriteCountingFileSystem(data::FileSystem& inner) : inner_(inner) {}

  data::Result<std::unique_ptr<data::File>> open(const std::string& name,
                                                 data::OpenMode mode) override {
    auto opened = inner_.open(name, mode);
    if (!opened.ok()) return opened;
    return {std::make_unique<CountingFile>(std::move(opened.value), counter(name)), {}};
  }
  data::Status rename(const std::string& from, const std::string& to) override {
    ++*counter(to);
    return inner_.rename(from, to);
  }
  data::Status remove(const std::string& name) override {
    ++*counter(name);
    return inner_.remove(name);
  }
  data::Result<std::unique_ptr<data::FileLock>> lock(const std::string& name,
                                                     data::LockKind kind) override {
    return inner_.lock(name, kind);
  }
  data::Result<std::vector<std::string>> list_names() override { return inner_.list_names(); }
  data::Result<data::FileId> id_of(const std::string& name) override { return inner_.id_of(name); }
  data::Status can_create_files() override { return inner_.can_create_files(); }

  // Writes, truncations, renames onto and removals of the file so far.
  long writes(const std::string& name) const {
    const auto found = writes_.find(name);
    return found == writes_.end() ? 0 : *found->second;
  }

 private:
  // Shared with the files opened under the name, which may outlive the call that opened them.
  using Counter = std::shared_ptr<long>;
  Counter counter(const std::string& name) {
    Counter& count = writes_[name];
    if (!count) count = std::make_shared<long>(0);
    return count;
  }

  class CountingFile : public data::File {
   public:
    CountingFile(std::unique_ptr<data::File> inner, Counter count)
        : inner_(std::move(inner)), counter_(std::move(count)) {}
    data::Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
      return inner_->read_at(offset, out);
    }
    data::Status write_at(std::uint64_t offset, std::span<const std::uint8_t> data) override {
      ++*counter_;
      return inner_->write_at(offset, data);
    }
    data::Result<std::uint64_t> size() override { return inner_->size(); }
    data::Status truncate(std::uint64_t size) override {
      ++*counter_;
      return inner_->truncate(size);
    }
    data::Status sync() override { return inner_->sync(); }
    data::Result<data::FileId> id() override { return inner_->id(); }
    data::Status lock(data::LockKind kind) override { return inner_->lock(kind); }

   private:
    std::unique_ptr<data::File> inner_;
    Counter counter_;
  };

  data::FileSystem& inner_;
  std::map<std::string, Counter> writes_;
};

}  // namespace talveron::app::testing
