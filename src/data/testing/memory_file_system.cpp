/*
 * Keeps files as shared nodes in a map from name to node. Opening or locking a name hands out an
 * object that holds the node itself, so renaming or removing changes the map and leaves such
 * holders working on the same node. Writes change a node's data, sync copies data to synced, and
 * crash copies it back. Lock counts also sit in the node: take_lock raises them, and the
 * destructors of the holders lower them again through drop_lock.
 */
#include "data/testing/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace talveron::data {

namespace {

using Node = MemoryFileSystem::Node;

// Takes a lock of the node for one holder: false when another holder prevents it.
bool take_lock(Node& node, LockKind kind) {
  MemoryFileSystem::LockState& state = node.lock;
  // With two shared holders an exclusive request is refused and a third shared one brings the
  // count to 3. The node does not know who holds it, so a holder asking again conflicts with
  // itself unless it drops its own lock first.
  if (state.exclusive || (kind == LockKind::kExclusive && state.shared > 0)) return false;
  if (kind == LockKind::kShared) {
    ++state.shared;
  } else {
    state.exclusive = true;
  }
  return true;
}

// Must follow a successful take_lock of the same kind, or the shared count goes below zero or
// another holder's exclusive lock is cleared.
void drop_lock(Node& node, LockKind kind) {
  if (kind == LockKind::kShared) {
    --node.lock.shared;
  } else {
    node.lock.exclusive = false;
  }
}

FileId id_of_node(const Node& node) { return {0, reinterpret_cast<std::uintptr_t>(&node)}; }

class MemoryFile : public File {
 public:
  MemoryFile(std::shared_ptr<Node> node, bool writable, std::string name,
             std::shared_ptr<MemoryFileSystem::LockHook> after_lock)
      : node_(std::move(node)),
        writable_(writable),
        name_(std::move(name)),
        after_lock_(std::move(after_lock)) {}
  ~MemoryFile() override {
    if (held_) drop_lock(*node_, *held_);
  }
  // A copy would carry held_ along and drop the same lock twice.
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    const auto& data = node_->data;
    // Reading at or past the end is a success with 0 bytes, and leaving here keeps the unsigned
    // subtraction below from wrapping. With 10 bytes of data, 4 asked for at offset 8 give 2.
    if (offset >= data.size()) return {0, {}};
    std::size_t n = std::min<std::uint64_t>(out.size(), data.size() - offset);
    std::memcpy(out.data(), data.data() + offset, n);
    return {n, {}};
  }

  Status write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (!writable_) return Status::from_errno(EBADF, "writing", name_);
    auto& data = node_->data;
    // A gap is filled with zeros: writing 2 bytes at offset 6 of a 4-byte file makes it 8 long,
    // with bytes 4 and 5 zero.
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
    // Saves the node's whole data, including what was written through other open files on the same
    // node.
    node_->synced = node_->data;
    return {};
  }

  Result<FileId> id() override { return {id_of_node(*node_), {}}; }

  // As flock() on one open file: a second lock replaces the first.
  Status lock(LockKind kind) override {
    // The old lock goes first, since it would otherwise block a change from shared to exclusive.
    // If the new one is then refused, this file holds none.
    if (held_) drop_lock(*node_, *held_);
    held_.reset();
    if (!take_lock(*node_, kind)) return Status::from_errno(EWOULDBLOCK, "locking", name_);
    held_ = kind;
    if (*after_lock_) (*after_lock_)(name_);
    return {};
  }

 private:
  std::shared_ptr<Node> node_;
  bool writable_;
  std::string name_;
  std::shared_ptr<MemoryFileSystem::LockHook> after_lock_;
  std::optional<LockKind> held_;
};

class MemoryLock : public FileLock {
 public:
  MemoryLock(std::shared_ptr<Node> node, LockKind kind) : node_(std::move(node)), kind_(kind) {}
  ~MemoryLock() override { drop_lock(*node_, kind_); }
  MemoryLock(const MemoryLock&) = delete;
  MemoryLock& operator=(const MemoryLock&) = delete;

  FileId id() const override { return id_of_node(*node_); }

 private:
  std::shared_ptr<Node> node_;
  LockKind kind_;
};

}  // namespace

Result<std::unique_ptr<File>> MemoryFileSystem::open(const std::string& name, OpenMode mode) {
  auto it = files_.find(name);
  const auto refused = [&](int errno_value, const char* operation) {
    return Result<std::unique_ptr<File>>{nullptr, Status::from_errno(errno_value, operation, name)};
  };
  // Captures it by reference, so a node emplaced further down is the one opened.
  const auto opened = [&](bool writable) {
    return Result<std::unique_ptr<File>>{
        std::make_unique<MemoryFile>(it->second, writable, name, after_lock_), {}};
  };
  if (mode == OpenMode::kCreateExclusive) {
    if (it != files_.end()) return refused(EEXIST, "creating");
    if (directory_read_only_) return refused(EACCES, "creating");
    it = files_.emplace(name, std::make_shared<Node>()).first;
    return opened(true);
  }
  if (mode == OpenMode::kCreateTruncate) {
    if (it == files_.end()) {
      if (directory_read_only_) return refused(EACCES, "creating");
      it = files_.emplace(name, std::make_shared<Node>()).first;
    } else if (it->second->read_only) {
      return refused(EACCES, "creating");
    }
    // Empties the existing node instead of making a new one, so whoever has the file open sees it
    // empty too. Clearing synced as well means a crash does not bring the old bytes back.
    it->second->data.clear();
    it->second->synced.clear();
    return opened(true);
  }
  if (it == files_.end()) return refused(ENOENT, "opening");
  if (it->second->unreadable) return refused(EACCES, "opening");
  bool writable = mode == OpenMode::kReadWrite;
  if (writable && it->second->read_only) return refused(EACCES, "opening");
  return opened(writable);
}

Status MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  auto it = files_.find(from);
  if (it == files_.end()) return Status::from_errno(ENOENT, "renaming " + from + " to", to);
  if (directory_read_only_) return Status::from_errno(EACCES, "renaming " + from + " to", to);
  // The pointer is copied because erase invalidates it. Erasing before assigning also keeps a file
  // renamed to its own name; the other order would lose it.
  std::shared_ptr<Node> node = it->second;
  files_.erase(it);
  files_[to] = std::move(node);
  return {};
}

Status MemoryFileSystem::remove(const std::string& name) {
  if (files_.count(name) == 0) return Status::from_errno(ENOENT, "removing", name);
  if (directory_read_only_) return Status::from_errno(EACCES, "removing", name);
  files_.erase(name);
  return {};
}

Result<std::unique_ptr<FileLock>> MemoryFileSystem::lock(const std::string& name, LockKind kind) {
  auto it = files_.find(name);
  if (it == files_.end()) {
    if (directory_read_only_) return {nullptr, Status::from_errno(EACCES, "opening", name)};
    // Even a shared lock makes a missing file, and the file stays after the lock is dropped.
    it = files_.emplace(name, std::make_shared<Node>()).first;
  }
  std::shared_ptr<Node> node = it->second;
  if (!take_lock(*node, kind)) return {nullptr, Status::from_errno(EWOULDBLOCK, "locking", name)};
  // The lock has its owner before the hook runs, and that owner keeps the node alive even if the
  // hook removes the name.
  auto held = std::make_unique<MemoryLock>(std::move(node), kind);
  if (*after_lock_) (*after_lock_)(name);
  return {std::move(held), {}};
}

Result<std::vector<std::string>> MemoryFileSystem::list_names() { return {list(), {}}; }

Result<FileId> MemoryFileSystem::id_of(const std::string& name) {
  auto it = files_.find(name);
  if (it == files_.end()) return {{}, Status::from_errno(ENOENT, "reading the status of", name)};
  return {id_of_node(*it->second), {}};
}

Status MemoryFileSystem::can_create_files() {
  if (directory_read_only_) return Status::from_errno(EACCES, "creating files in", "the directory");
  return {};
}

void MemoryFileSystem::crash() {
  // A file synced as 3 bytes and then grown to 6 is back to 3; one that was not synced since its
  // creation stays listed but empty. Nodes without a name here are not reached.
  for (auto& [name, node] : files_) node->data = node->synced;
}

void MemoryFileSystem::set_read_only(const std::string& name, bool read_only) {
  auto it = files_.find(name);
  if (it != files_.end()) it->second->read_only = read_only;
}

void MemoryFileSystem::set_unreadable(const std::string& name, bool unreadable) {
  auto it = files_.find(name);
  if (it != files_.end()) it->second->unreadable = unreadable;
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
  // A fresh node starts without locks or flags; holders of the old one keep its bytes and its
  // lock.
  auto node = std::make_shared<Node>();
  node->synced = bytes;
  node->data = std::move(bytes);
  files_[name] = std::move(node);
}

void MemoryFileSystem::link(const std::string& existing, MemoryFileSystem& directory,
                            const std::string& name) {
  auto it = files_.find(existing);
  // Both names share one node, and with it the bytes, flags and locks. A missing existing name
  // changes nothing.
  if (it != files_.end()) directory.files_[name] = it->second;
}

}  // namespace talveron::data
