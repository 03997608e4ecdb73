#include "data/fs/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace talveron::data {

namespace {

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      ssize_t n =
          ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return {done, failure("reading")};
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return {done, {}};
  }

  Status write_at(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n =
          ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return failure("writing");
      }
      done += static_cast<std::size_t>(n);
    }
    return {};
  }

  Result<std::uint64_t> size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return {0, failure("reading the size of")};
    return {static_cast<std::uint64_t>(st.st_size), {}};
  }

  Status truncate(std::uint64_t new_size) override {
    while (::ftruncate(fd_, static_cast<off_t>(new_size)) != 0) {
      if (errno != EINTR) return failure("truncating");
    }
    return {};
  }

  Status sync() override {
    while (::fdatasync(fd_) != 0) {
      if (errno != EINTR) return failure("syncing");
    }
    return {};
  }

 private:
  Status failure(const char* operation) const {
    return Status::from_errno(errno, operation, name_);
  }

  int fd_;
  std::string name_;
};

class PosixLock : public FileLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}
  ~PosixLock() override { ::close(fd_); }  // closing the last descriptor releases the lock
  PosixLock(const PosixLock&) = delete;
  PosixLock& operator=(const PosixLock&) = delete;

 private:
  int fd_;
};

bool is_bare_name(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

int open_retrying(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

PosixFileSystem::PosixFileSystem(std::string directory)
    : directory_(directory.empty() ? std::string(1, '.') : std::move(directory)) {}

std::string PosixFileSystem::path_of(const std::string& name) const {
  return directory_ + "/" + name;
}

Status PosixFileSystem::failure(int errno_value, std::string_view operation,
                                const std::string& name) const {
  if (errno_value == ENOENT) {
    struct stat st;
    if (::stat(directory_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) errno_value = ENOTDIR;
  }
  return Status::from_errno(errno_value, operation, name);
}

Status PosixFileSystem::sync_directory() const {
  int fd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Status::from_errno(errno, "opening the directory", directory_);
  Status result;
  while (::fsync(fd) != 0) {
    if (errno != EINTR) {
      result = Status::from_errno(errno, "syncing the directory", directory_);
      break;
    }
  }
  ::close(fd);
  return result;
}

Result<std::unique_ptr<File>> PosixFileSystem::open(const std::string& name, OpenMode mode) {
  const bool creates = mode == OpenMode::kCreateTruncate || mode == OpenMode::kCreateExclusive;
  const char* operation = creates ? "creating" : "opening";
  // Names are the layer's own bare file names; anything that would leave the directory is
  // refused.
  if (!is_bare_name(name)) return {nullptr, Status::from_errno(EINVAL, operation, name)};
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::kReadOnly:
      flags |= O_RDONLY;
      break;
    case OpenMode::kReadWrite:
      flags |= O_RDWR;
      break;
    case OpenMode::kCreateTruncate:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
    case OpenMode::kCreateExclusive:
      flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
  }
  int fd = open_retrying(path_of(name), flags);
  if (fd < 0) return {nullptr, failure(errno, operation, name)};
  auto file = std::make_unique<PosixFile>(fd, name);
  if (creates) {
    if (Status s = sync_directory()) return {nullptr, s};
  }
  return {std::move(file), {}};
}

Status PosixFileSystem::rename(const std::string& from, const std::string& to) {
  if (::rename(path_of(from).c_str(), path_of(to).c_str()) != 0) {
    return failure(errno, "renaming " + from + " to", to);
  }
  return sync_directory();
}

Status PosixFileSystem::remove(const std::string& name) {
  if (::unlink(path_of(name).c_str()) != 0) return failure(errno, "removing", name);
  return sync_directory();
}

Result<std::unique_ptr<FileLock>> PosixFileSystem::lock(const std::string& name, LockKind kind) {
  if (!is_bare_name(name)) return {nullptr, Status::from_errno(EINVAL, "locking", name)};
  // A lock file that may only be read still takes both kinds of lock: flock() asks nothing of
  // the open mode.
  int fd = open_retrying(path_of(name), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    int refused = errno;
    fd = open_retrying(path_of(name), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) errno = refused;
  }
  if (fd < 0) return {nullptr, failure(errno, "opening", name)};
  auto held = std::make_unique<PosixLock>(fd);
  int operation = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  while (::flock(fd, operation) != 0) {
    if (errno == EINTR) continue;
    return {nullptr, Status::from_errno(errno == EAGAIN ? EWOULDBLOCK : errno, "locking", name)};
  }
  return {std::move(held), {}};
}

Result<std::vector<std::string>> PosixFileSystem::list_names() {
  DIR* dir = ::opendir(directory_.c_str());
  if (dir == nullptr) return {{}, failure(errno, "listing", "the directory")};
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  int error = errno;
  ::closedir(dir);
  if (error != 0) return {{}, Status::from_errno(error, "listing", "the directory")};
  std::sort(names.begin(), names.end());
  return {std::move(names), {}};
}

}  // namespace talveron::data
