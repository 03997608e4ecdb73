/*
 * Measures what one small synced write costs on a disk. The constructor fills and syncs a file of
 * zeros, then each write_next overwrites the following slot and times the write together with its
 * fdatasync. The destructor closes and deletes the file.
 */
#include "bench/sync_floor.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace talveron::bench {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// pwrite may write less than asked, so the loop moves on by what was written: 20 of 32 bytes
// leaves 12 to write at offset + 20. An interrupted call is retried.
void write_all(int fd, const std::uint8_t* bytes, std::size_t length, off_t offset,
               const std::string& path) {
  while (length > 0) {
    ssize_t n = ::pwrite(fd, bytes, length, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("pwrite", path);
    bytes += n;
    length -= static_cast<std::size_t>(n);
    offset += n;
  }
}

void data_sync(int fd, const std::string& path) {
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) fail("fdatasync", path);
  }
}

}  // namespace

SyncFloor::SyncFloor(std::string path, int writes, std::size_t slot_size)
    : path_(std::move(path)), writes_(writes), slot_size_(slot_size) {
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) fail("open", path_);
  // Zeros written for real, not fallocate: an allocated but unwritten extent would turn each
  // timed write into a metadata change as well.
  std::vector<std::uint8_t> zeros(static_cast<std::size_t>(writes_) * slot_size_, 0);
  // Unlike fdatasync, fsync also flushes all of the file's metadata, so none of the setup is left
  // for the first timed sync.
  write_all(fd_, zeros.data(), zeros.size(), 0, path_);
  if (::fsync(fd_) != 0) fail("fsync", path_);
}

SyncFloor::~SyncFloor() {
  ::close(fd_);
  ::unlink(path_.c_str());
}

double SyncFloor::write_next() {
  if (written_ == writes_) throw std::runtime_error(path_ + ": no preallocated slot is left");
  // The slot is filled before the clock starts. Its letter changes with each write and wraps after
  // Z, so write 26, counted from 0, is A again.
  std::vector<std::uint8_t> slot(slot_size_, static_cast<std::uint8_t>('A' + written_ % 26));
  off_t offset = static_cast<off_t>(static_cast<std::size_t>(written_) * slot_size_);
  ++written_;
  auto start = std::chrono::steady_clock::now();
  write_all(fd_, slot.data(), slot.size(), offset, path_);
  data_sync(fd_, path_);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace talveron::bench
