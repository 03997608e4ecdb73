#pragma once
// A file that passes every call on to another: the base of a test's file that watches or
// changes one call (counts the bytes read, tears a read, fails a write) and leaves the rest.

#include <memory>
#include <utility>

#include "data/fs/file_system.h"

namespace talveron::data {

class ForwardingFile : public File {
 public:
  explicit ForwardingFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}
  Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    return inner_->read_at(offset, out);
  }
  Status write_at(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    return inner_->write_at(offset, data);
  }
  Result<std::uint64_t> size() override { return inner_->size(); }
  Status truncate(std::uint64_t size) override { return inner_->truncate(size); }
  Status sync() override { return inner_->sync(); }
  Result<FileId> id() override { return inner_->id(); }
  Status lock(LockKind kind) override { return inner_->lock(kind); }

 private:
  std::unique_ptr<File> inner_;
};

}  // namespace talveron::data
