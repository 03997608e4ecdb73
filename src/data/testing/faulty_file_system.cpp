/*
 * Puts a call counter in front of another file system and its open files, so that a test can make
 * a chosen call fail. The overridden methods first ask State::next_call for an errno value: a
 * non-zero one becomes the returned Status and the inner object is not called, while 0 lets the
 * call go on. FaultyFileSystem shares one State with the files it opens, so calls on either
 * advance the same count.
 */
#include "data/testing/faulty_file_system.h"

#include <cerrno>

namespace talveron::data {

namespace {

// Holds the State by shared pointer, so a fault armed after this file was opened still strikes it,
// even if the file outlives the file system object.
class FaultyFile : public File {
 public:
  FaultyFile(std::unique_ptr<File> inner, std::shared_ptr<FaultyFileSystem::State> state,
             std::string name)
      : inner_(std::move(inner)), state_(std::move(state)), name_(std::move(name)) {}

  Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (Status s = fault(false, "reading")) return {0, s};
    return inner_->read_at(offset, out);
  }
  Status write_at(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    if (Status s = fault(true, "writing")) return s;
    if (state_->full) {
      // Asks inner_ and not this class's own size(), which would count an extra call and shift the
      // numbers of the later ones.
      auto size = inner_->size();
      if (!size.ok()) return size.status;
      // On a full disk a file of 100 bytes takes 20 bytes at offset 80, since they end at 100; at
      // offset 90 they would end at 110 and are refused whole.
      if (offset + data.size() > size.value) {
        state_->happened = true;
        return Status::from_errno(ENOSPC, "writing", name_);
      }
    }
    return inner_->write_at(offset, data);
  }
  Result<std::uint64_t> size() override {
    if (Status s = fault(false, "reading the size of")) return {0, s};
    return inner_->size();
  }
  Status truncate(std::uint64_t new_size) override {
    if (Status s = fault(true, "truncating")) return s;
    return inner_->truncate(new_size);
  }
  Status sync() override {
    if (Status s = fault(false, "syncing")) return s;
    return inner_->sync();
  }
  Result<FileId> id() override {
    if (Status s = fault(false, "reading the status of")) return {{}, s};
    return inner_->id();
  }
  Status lock(LockKind kind) override {
    if (Status s = fault(false, "locking")) return s;
    return inner_->lock(kind);
  }

 private:
  Status fault(bool writes, const char* operation) {
    return Status::from_errno(state_->next_call(writes), operation, name_);
  }

  std::unique_ptr<File> inner_;
  std::shared_ptr<FaultyFileSystem::State> state_;
  std::string name_;
};

}  // namespace

int FaultyFileSystem::State::next_call(bool writes) {
  ++calls;
  if (target == 0) return 0;
  if (writes_only) {
    // Calls that do not write advance the count too: with target 3, a read as call 3 passes, and
    // happened stays false until a write comes as call 4 or later.
    if (!writes || calls < target) return 0;
    happened = true;
    return error;
  }
  // With target 3, calls 1 and 2 pass and call 3 fails; call 4 passes again unless crash is set,
  // when it gets EIO.
  if (calls == target) {
    happened = true;
    return crash ? EIO : error;
  }
  if (crash && calls > target) return EIO;
  return 0;
}

FaultyFileSystem::FaultyFileSystem(FileSystem& inner)
    : inner_(inner), state_(std::make_shared<State>()) {}

Result<std::unique_ptr<File>> FaultyFileSystem::open(const std::string& name, OpenMode mode) {
  // kCreateTruncate counts as a write even for an existing file, because it empties it.
  const bool creates = mode == OpenMode::kCreateTruncate || mode == OpenMode::kCreateExclusive;
  if (int e = state_->next_call(creates)) {
    return {nullptr, Status::from_errno(e, creates ? "creating" : "opening", name)};
  }
  auto result = inner_.open(name, mode);
  if (!result.ok()) return {nullptr, result.status};
  return {std::make_unique<FaultyFile>(std::move(result.value), state_, name), {}};
}

Status FaultyFileSystem::rename(const std::string& from, const std::string& to) {
  if (int e = state_->next_call(true)) return Status::from_errno(e, "renaming " + from + " to", to);
  return inner_.rename(from, to);
}

Status FaultyFileSystem::remove(const std::string& name) {
  if (int e = state_->next_call(true)) return Status::from_errno(e, "removing", name);
  return inner_.remove(name);
}

Result<std::unique_ptr<FileLock>> FaultyFileSystem::lock(const std::string& name, LockKind kind) {
  if (int e = state_->next_call(false)) return {nullptr, Status::from_errno(e, "locking", name)};
  return inner_.lock(name, kind);
}

Result<std::vector<std::string>> FaultyFileSystem::list_names() {
  if (int e = state_->next_call(false)) {
    return {{}, Status::from_errno(e, "listing", "the directory")};
  }
  return inner_.list_names();
}

Result<FileId> FaultyFileSystem::id_of(const std::string& name) {
  if (int e = state_->next_call(false)) {
    return {{}, Status::from_errno(e, "reading the status of", name)};
  }
  return inner_.id_of(name);
}

Status FaultyFileSystem::can_create_files() {
  if (int e = state_->next_call(false)) {
    return Status::from_errno(e, "creating files in", "the directory");
  }
  return inner_.can_create_files();
}

// A new fault, counted from the next call; the disk stays as full as it was.
void FaultyFileSystem::arm(State fault) {
  // The new State would clear full, so the old value is carried over before the shared State is
  // overwritten in place, where files already open see the change.
  fault.full = state_->full;
  *state_ = fault;
}

void FaultyFileSystem::fail_call(std::int64_t n, int errno_value) {
  arm(State{.calls = 0, .target = n, .error = errno_value});
}

void FaultyFileSystem::fail_writes_from_call(std::int64_t n, int errno_value) {
  arm(State{.calls = 0, .target = n, .error = errno_value, .writes_only = true});
}

void FaultyFileSystem::crash_at_call(std::int64_t n) {
  arm(State{.calls = 0, .target = n, .error = EIO, .crash = true});
}

void FaultyFileSystem::fill_disk(bool full) { state_->full = full; }

void FaultyFileSystem::reset() { *state_ = State{}; }

std::int64_t FaultyFileSystem::calls() const { return state_->calls; }

bool FaultyFileSystem::fault_happened() const { return state_->happened; }

}  // namespace talveron::data
