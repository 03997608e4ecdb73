#include "data/testing/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace talveron::data {

namespace {

class MemoryFile : public File {
 public:
  MemoryFile(std::shared_ptr<MemoryFileSystem::Node> node, bool writable, std::string name)
      : node_(std::move(node)), writable_(writable), name_(std::move(name)) {}

  Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    const auto& data = node_->data;
    if (offset >= data.size()) return {0, {}};
    std::size_t n = std::min<std::uint64_t>(out.size(), data.size() - offset);
    std::memcpy(out.data(), data.data() + offset, n);
    return {n, {}};
  }

  Status write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (!writable_) return Status::from_errno(EBADF, "writing", name_);
    auto& data = node_->data;
    if (offset + bytes.size() > data.size()) data.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
    return {};
  }

  Result<std::uint64_t> size() override { return {node_->data.size(), {}}; }

  Status truncate(std::uint64_t new_size) override {
    if (!writable_) return Status::from_errno(EBADF, "truncating", name_);
    node_->data.resize(new_size);
    return {};
  }

  Status sync() override {
    node_->synced = node_->data;
    return {};
  }

 private:
  std::shared_ptr<MemoryFileSystem::Node> node_;
  bool writable_;
  std::string name_;
};

class MemoryLock : public FileLock {
 public:
  MemoryLock(std::shared_ptr<MemoryFileSystem::LockState> state, LockKind kind)
      : state_(std::move(state)), kind_(kind) {}
  ~MemoryLock() override {
    if (kind_ == LockKind::kShared) {
      --state_->shared;
    } else {
      state_->exclusive = false;
    }
  }

 private:
  std::shared_ptr<MemoryFileSystem::LockState> state_;
  LockKind kind_;
};

}  // namespace

Result<std::unique_ptr<File>> MemoryFileSystem::open(const std::string& name, OpenMode mode) {
  auto it = files_.find(name);
  const auto refused = [&](int errno_value, const char* operation) {
    return Result<std::unique_ptr<File>>{nullptr, Status::from_errno(errno_value, operation, name)};
  };
  if (mode == OpenMode::kCreateExclusive) {
    if (it != files_.end()) return refused(EEXIST, "creating");
    if (directory_read_only_) return refused(EACCES, "creating");
    it = files_.emplace(name, std::make_shared<Node>()).first;
    return {std::make_unique<MemoryFile>(it->second, true, name), {}};
  }
  if (mode == OpenMode::kCreateTruncate) {
    if (it == files_.end()) {
      if (directory_read_only_) return refused(EACCES, "creating");
      it = files_.emplace(name, std::make_shared<Node>()).first;
    } else if (it->second->read_only) {
      return refused(EACCES, "creating");
    }
    it->second->data.clear();
    it->second->synced.clear();
    return {std::make_unique<MemoryFile>(it->second, true, name), {}};
  }
  if (it == files_.end()) return refused(ENOENT, "opening");
  bool writable = mode == OpenMode::kReadWrite;
  if (writable && it->second->read_only) return refused(EACCES, "opening");
  return {std::make_unique<MemoryFile>(it->second, writable, name), {}};
}

Status MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  auto it = files_.find(from);
  if (it == files_.end()) return Status::from_errno(ENOENT, "renaming " + from + " to", to);
  std::shared_ptr<Node> node = it->second;
  files_.erase(it);
  files_[to] = std::move(node);
  return {};
}

Status MemoryFileSystem::remove(const std::string& name) {
  if (files_.erase(name) == 0) return Status::from_errno(ENOENT, "removing", name);
  return {};
}

Result<std::unique_ptr<FileLock>> MemoryFileSystem::lock(const std::string& name, LockKind kind) {
  if (files_.count(name) == 0) {
    if (directory_read_only_) return {nullptr, Status::from_errno(EACCES, "opening", name)};
    files_.emplace(name, std::make_shared<Node>());
  }
  std::shared_ptr<LockState>& state = locks_[name];
  if (!state) state = std::make_shared<LockState>();
  if (state->exclusive || (kind == LockKind::kExclusive && state->shared > 0)) {
    return {nullptr, Status::from_errno(EWOULDBLOCK, "locking", name)};
  }
  if (kind == LockKind::kShared) {
    ++state->shared;
  } else {
    state->exclusive = true;
  }
  return {std::make_unique<MemoryLock>(state, kind), {}};
}

Result<std::vector<std::string>> MemoryFileSystem::list_names() { return {list(), {}}; }

void MemoryFileSystem::crash() {
  for (auto& [name, node] : files_) node->data = node->synced;
}

void MemoryFileSystem::set_read_only(const std::string& name, bool read_only) {
  auto it = files_.find(name);
  if (it != files_.end()) it->second->read_only = read_only;
}

std::vector<std::string> MemoryFileSystem::list() const {
  std::vector<std::string> names;
  for (const auto& [name, node] : files_) names.push_back(name);
  return names;
}

bool MemoryFileSystem::exists(const std::string& name) const { return files_.count(name) != 0; }

std::vector<std::uint8_t> MemoryFileSystem::contents(const std::string& name) const {
  auto it = files_.find(name);
  return it == files_.end() ? std::vector<std::uint8_t>{} : it->second->data;
}

void MemoryFileSystem::set_contents(const std::string& name, std::vector<std::uint8_t> bytes) {
  auto node = std::make_shared<Node>();
  node->synced = bytes;
  node->data = std::move(bytes);
  files_[name] = std::move(node);
}

}  // namespace talveron::data
