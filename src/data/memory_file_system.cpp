/*
 * Keeps files in memory, each name leading to a shared node that holds the current bytes and the
 * bytes as of the last sync. Open files work on the node and not on the name, so they stay usable
 * after a rename or a remove. crash puts the synced bytes back in every listed file, but undoes no
 * creation, rename or removal. Locks are counted by name in a table of their own.
 */
#include "data/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace talveron::data {

namespace {

class MemoryFile : public File {
 public:
  MemoryFile(std::shared_ptr<MemoryFileSystem::Node> node, bool writable)
      : node_(std::move(node)), writable_(writable) {}

  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    const auto& data = node_->data;
    // A read at or past the end gives 0 bytes and no error. The test also keeps the subtraction
    // below from wrapping.
    if (offset >= data.size()) return {0, {}};
    // A read across the end is cut short: 20 bytes asked for at offset 90 of a 100-byte file give
    // 10.
    std::size_t n = std::min<std::uint64_t>(out.size(), data.size() - offset);
    std::memcpy(out.data(), data.data() + offset, n);
    return {n, {}};
  }

  IoStatus write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (!writable_) return {EBADF};
    auto& data = node_->data;
    // A write that starts past the end fills the gap with zero bytes; one that ends inside the
    // file leaves the size alone.
    if (offset + bytes.size() > data.size()) data.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
    return {};
  }

  IoResult<std::uint64_t> size() override { return {node_->data.size(), {}}; }

  IoStatus truncate(std::uint64_t new_size) override {
    if (!writable_) return {EBADF};
    node_->data.resize(new_size);
    return {};
  }

  IoStatus sync() override {
    // Copies the whole content, so writes and truncations made since the last sync survive a crash
    // from here on.
    node_->synced = node_->data;
    return {};
  }

 private:
  std::shared_ptr<MemoryFileSystem::Node> node_;
  bool writable_;
};

class MemoryLock : public FileLock {
 public:
  MemoryLock(std::shared_ptr<MemoryFileSystem::LockState> state, LockKind kind)
      : state_(std::move(state)), kind_(kind) {}
  // Undoes what lock recorded for this kind, so the lock lasts exactly as long as the object.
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

IoResult<std::unique_ptr<File>> MemoryFileSystem::open(const std::string& name, OpenMode mode) {
  auto it = files_.find(name);
  if (mode == OpenMode::kCreateExclusive) {
    // Checked before the directory's state, so an existing name gives EEXIST even when the
    // directory is read-only.
    if (it != files_.end()) return {nullptr, SysError{EEXIST}};
    if (directory_read_only_) return {nullptr, SysError{EACCES}};
    it = files_.emplace(name, std::make_shared<Node>()).first;
    return {std::make_unique<MemoryFile>(it->second, true), {}};
  }
  if (mode == OpenMode::kCreateTruncate) {
    if (it == files_.end()) {
      if (directory_read_only_) return {nullptr, SysError{EACCES}};
      it = files_.emplace(name, std::make_shared<Node>()).first;
    } else if (it->second->read_only) {
      return {nullptr, SysError{EACCES}};
    }
    it->second->data.clear();
    // The synced bytes go too, so a crash after truncation leaves an empty file and does not bring
    // the old content back.
    it->second->synced.clear();
    return {std::make_unique<MemoryFile>(it->second, true), {}};
  }
  if (it == files_.end()) return {nullptr, SysError{ENOENT}};
  bool writable = mode == OpenMode::kReadWrite;
  if (writable && it->second->read_only) return {nullptr, SysError{EACCES}};
  return {std::make_unique<MemoryFile>(it->second, writable), {}};
}

IoStatus MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  auto it = files_.find(from);
  if (it == files_.end()) return {ENOENT};
  std::shared_ptr<Node> node = it->second;
  // Erasing before the target is set lets a file be renamed onto itself; the other order would
  // drop it.
  files_.erase(it);
  files_[to] = std::move(node);
  return {};
}

IoStatus MemoryFileSystem::remove(const std::string& name) {
  if (files_.erase(name) == 0) return {ENOENT};
  return {};
}

IoResult<std::unique_ptr<FileLock>> MemoryFileSystem::lock(const std::string& name,
                                                           LockKind kind) {
  // Locking a name that has no file creates an empty one, which then shows up in list.
  if (files_.count(name) == 0) {
    if (directory_read_only_) return {nullptr, SysError{EACCES}};
    files_.emplace(name, std::make_shared<Node>());
  }
  std::shared_ptr<LockState>& state = locks_[name];
  if (!state) state = std::make_shared<LockState>();
  // Shared locks exclude only an exclusive one: with two shared held, a third succeeds and an
  // exclusive request gets EWOULDBLOCK.
  if (state->exclusive || (kind == LockKind::kExclusive && state->shared > 0)) {
    return {nullptr, SysError{EWOULDBLOCK}};
  }
  if (kind == LockKind::kShared) {
    ++state->shared;
  } else {
    state->exclusive = true;
  }
  return {std::make_unique<MemoryLock>(state, kind), {}};
}

IoResult<std::vector<std::string>> MemoryFileSystem::list_names() { return {list(), {}}; }

void MemoryFileSystem::crash() {
  for (auto& [name, node] : files_) node->data = node->synced;
}

// The flag is looked at only in open, so handles already open for writing keep writing. An unknown
// name is ignored.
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

// Puts a new node under the name, so handles already open keep the old bytes. The content counts
// as synced and survives crash.
void MemoryFileSystem::set_contents(const std::string& name, std::vector<std::uint8_t> bytes) {
  auto node = std::make_shared<Node>();
  node->synced = bytes;
  node->data = std::move(bytes);
  files_[name] = std::move(node);
}

}  // namespace talveron::data
