/*
 * Wraps another file system and makes chosen calls fail. Before reaching the inner system, an
 * operation asks State::next_call, which counts it and decides whether a fault is due. The files
 * opened here share that State with the file system, so there is one count across all of them, and
 * a fault armed later also reaches files that are already open. Faults are set by call number,
 * while the full disk is a separate condition checked in write_at.
 */
#include "data/faulty_file_system.h"

#include <cerrno>

namespace talveron::data {

namespace {

class FaultyFile : public File {
 public:
  FaultyFile(std::unique_ptr<File> inner, std::shared_ptr<FaultyFileSystem::State> state)
      : inner_(std::move(inner)), state_(std::move(state)) {}

  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (SysError e = state_->next_call(false)) return {0, e};
    return inner_->read_at(offset, out);
  }
  IoStatus write_at(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    if (SysError e = state_->next_call(true)) return {e};
    // A full disk refuses only growth; overwriting existing bytes still works. With a file of 100
    // bytes, 20 bytes at offset 80 pass and 20 at offset 81 fail with ENOSPC. The size is asked of
    // the inner file directly so that it does not count as a call.
    if (state_->full) {
      auto size = inner_->size();
      if (!size.ok()) return {size.error};
      if (offset + data.size() > size.value) {
        state_->happened = true;
        return {SysError{ENOSPC}};
      }
    }
    return inner_->write_at(offset, data);
  }
  IoResult<std::uint64_t> size() override {
    if (SysError e = state_->next_call(false)) return {0, e};
    return inner_->size();
  }
  IoStatus truncate(std::uint64_t new_size) override {
    if (SysError e = state_->next_call(true)) return {e};
    return inner_->truncate(new_size);
  }
  IoStatus sync() override {
    // Counted as a non-write, so a fault limited to writes lets sync through.
    if (SysError e = state_->next_call(false)) return {e};
    return inner_->sync();
  }

 private:
  std::unique_ptr<File> inner_;
  std::shared_ptr<FaultyFileSystem::State> state_;
};

}  // namespace

// The count goes up before the test, so calls are numbered from 1 and a target of 0 means no
// fault.
SysError FaultyFileSystem::State::next_call(bool writes) {
  ++calls;
  if (target == 0) return {};
  // Reads are counted here too but pass. With a target of 5, a read as call 5 succeeds and a write
  // as call 6 fails, as do all writes after it.
  if (writes_only) {
    if (!writes || calls < target) return {};
    happened = true;
    return error;
  }
  // A plain fault hits this one call and later ones succeed; after a crash every later call fails
  // with EIO as well.
  if (calls == target) {
    happened = true;
    return crash ? SysError{EIO} : error;
  }
  if (crash && calls > target) return {EIO};
  return {};
}

FaultyFileSystem::FaultyFileSystem(FileSystem& inner)
    : inner_(inner), state_(std::make_shared<State>()) {}

IoResult<std::unique_ptr<File>> FaultyFileSystem::open(const std::string& name, OpenMode mode) {
  // An open that may create or empty a file counts as a write, so write faults apply to it.
  const bool creates = mode == OpenMode::kCreateTruncate || mode == OpenMode::kCreateExclusive;
  if (SysError e = state_->next_call(creates)) return {nullptr, e};
  auto result = inner_.open(name, mode);
  if (!result.ok()) return {nullptr, result.error};
  return {std::make_unique<FaultyFile>(std::move(result.value), state_), {}};
}

IoStatus FaultyFileSystem::rename(const std::string& from, const std::string& to) {
  if (SysError e = state_->next_call(true)) return {e};
  return inner_.rename(from, to);
}

IoStatus FaultyFileSystem::remove(const std::string& name) {
  if (SysError e = state_->next_call(true)) return {e};
  return inner_.remove(name);
}

IoResult<std::unique_ptr<FileLock>> FaultyFileSystem::lock(const std::string& name,
                                                           LockKind kind) {
  if (SysError e = state_->next_call(false)) return {nullptr, e};
  return inner_.lock(name, kind);
}

IoResult<std::vector<std::string>> FaultyFileSystem::list_names() {
  if (SysError e = state_->next_call(false)) return {{}, e};
  return inner_.list_names();
}

// A new fault, counted from the next call; the disk stays as full as it was.
void FaultyFileSystem::arm(State fault) {
  // The State is overwritten in place, not replaced by a new one, because open files hold pointers
  // to it.
  fault.full = state_->full;
  *state_ = fault;
}

void FaultyFileSystem::fail_call(std::int64_t n, int errno_value) {
  arm(State{.calls = 0, .target = n, .error = SysError{errno_value}});
}

void FaultyFileSystem::fail_writes_from_call(std::int64_t n, int errno_value) {
  arm(State{.calls = 0, .target = n, .error = SysError{errno_value}, .writes_only = true});
}

void FaultyFileSystem::crash_at_call(std::int64_t n) {
  arm(State{.calls = 0, .target = n, .error = SysError{EIO}, .crash = true});
}

void FaultyFileSystem::fill_disk(bool full) { state_->full = full; }

// Unlike arming a fault, this also ends the full-disk condition.
void FaultyFileSystem::reset() { *state_ = State{}; }

std::int64_t FaultyFileSystem::calls() const { return state_->calls; }

bool FaultyFileSystem::fault_happened() const { return state_->happened; }

}  // namespace talveron::data
