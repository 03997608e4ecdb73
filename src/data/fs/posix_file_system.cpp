/*
 * Turns file, lock and directory requests into POSIX system calls and their errno values into
 * Status results. Requests by name first get the directory's descriptor from directory(), act
 * relative to it, and end in sync_directory() when a change of name has to be durable. Opening and
 * locking hand back objects that own a descriptor of their own, so these stay usable after the
 * PosixFileSystem is destroyed. Errno is the shared state between a failing call and its report,
 * so it is read or saved before another call can change it.
 */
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

// Device and inode together identify a file: inode numbers repeat from one device to another, so
// neither is enough alone.
FileId id_of_stat(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// flock() without waiting: EWOULDBLOCK when another open file of it holds a lock in the way.
Status flock_now(int fd, LockKind kind, const std::string& name) {
  const int operation = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  while (::flock(fd, operation) != 0) {
    if (errno == EINTR) continue;
    // POSIX lets EAGAIN and EWOULDBLOCK differ, so both are reported as EWOULDBLOCK and callers
    // need to test one value only.
    return Status::from_errno(errno == EAGAIN ? EWOULDBLOCK : errno, "locking", name);
  }
  return {};
}

// Owns fd_ and closes it when destroyed; copying is deleted because two owners would close the
// same descriptor twice. The name serves error messages only.
class PosixFile : public File {
 public:
  PosixFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // Repeats pread() because one call may return less than asked before the end of the file.
  // Reading 32 bytes at offset 90 of a 100-byte file gets 10, then 0, and returns 10 with success.
  // On failure the count still tells how many bytes of out were filled.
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

  // A short pwrite() is continued from where it stopped, so success means all of data was
  // accepted. After a failure a leading part of data may already be in the file.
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

  // fdatasync() flushes the data and the metadata needed to read it back, such as a changed size,
  // but not the directory entry; sync_directory() sees to that.
  Status sync() override {
    while (::fdatasync(fd_) != 0) {
      if (errno != EINTR) return failure("syncing");
    }
    return {};
  }

  Result<FileId> id() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return {{}, failure("reading the status of")};
    return {id_of_stat(st), {}};
  }

  // The lock sits on this object's open file, so closing fd_ releases it. A second call on the
  // same object changes the kind of its lock instead of conflicting with it.
  Status lock(LockKind kind) override { return flock_now(fd_, kind, name_); }

 private:
  // Reads errno, so it has to be called straight after the system call that failed.
  Status failure(const char* operation) const {
    return Status::from_errno(errno, operation, name_);
  }

  int fd_;
  std::string name_;
};

// Holds the lock by keeping the descriptor open. The id is taken when the file is opened, so id()
// needs no system call and cannot fail, and it still names the locked file after the name has
// moved on.
class PosixLock : public FileLock {
 public:
  PosixLock(int fd, FileId id) : fd_(fd), id_(id) {}
  ~PosixLock() override { ::close(fd_); }  // closing the last descriptor releases the lock
  PosixLock(const PosixLock&) = delete;
  PosixLock& operator=(const PosixLock&) = delete;

  FileId id() const override { return id_; }

 private:
  int fd_;
  FileId id_;
};

// Refuses names that could reach outside the directory or mean the directory itself: "a/b", "."
// and ".." fail, while "a..b" passes.
bool is_bare_name(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// The mode 0666 matters only when flags contain O_CREAT, and the process's umask then narrows it.
// On failure errno is left for the caller.
int open_retrying(int directory, const std::string& name, int flags) {
  int fd;
  do {
    fd = ::openat(directory, name.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// What a lock file is not, when its name holds something else: the detail of the refusal.
Status not_a_lock_file(const std::string& name, int errno_value, const char* what) {
  return Status(error_from_errno(errno_value),
                name + " is " + what + ", not a lock file: move it away, and it is made anew");
}

}  // namespace

PosixFileSystem::PosixFileSystem(std::string directory)
    : directory_(directory.empty() ? std::string(1, '.') : std::move(directory)) {}

PosixFileSystem::~PosixFileSystem() {
  if (directory_fd_ >= 0) ::close(directory_fd_);
}

// A failed open leaves -1 behind, so the next call tries again; a success is kept until
// destruction. Nothing here guards directory_fd_, so calls from several threads need a lock
// outside, as SerializedFileSystem provides.
int PosixFileSystem::directory() {
  if (directory_fd_ < 0) {
    do {
      directory_fd_ = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (directory_fd_ < 0 && errno == EINTR);
  }
  return directory_fd_;
}

// Takes the errno value as an argument because its own fstat() may overwrite errno.
Status PosixFileSystem::failure(int errno_value, std::string_view operation,
                                const std::string& name) {
  if (errno_value == ENOENT) {
    // A directory that was removed while open has no links left.
    struct stat st;
    if (directory_fd_ < 0 || ::fstat(directory_fd_, &st) != 0 || st.st_nlink == 0) {
      errno_value = ENOTDIR;
    }
  }
  return Status::from_errno(errno_value, operation, name);
}

// Needs directory_fd_ open already. It runs after the name has changed, so a failure means that
// the change may not survive a crash, not that it did not happen.
Status PosixFileSystem::sync_directory() {
  Status result;
  while (::fsync(directory_fd_) != 0) {
    if (errno != EINTR) {
      result = Status::from_errno(errno, "syncing the directory", directory_);
      break;
    }
  }
  return result;
}

Result<std::unique_ptr<File>> PosixFileSystem::open(const std::string& name, OpenMode mode) {
  return open_file(name, mode, Naming::kDurable);
}

Result<std::unique_ptr<File>> PosixFileSystem::create_scratch(const std::string& name) {
  return open_file(name, OpenMode::kCreateExclusive, Naming::kScratch);
}

Result<std::unique_ptr<File>> PosixFileSystem::open_file(const std::string& name, OpenMode mode,
                                                         Naming naming) {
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
      // O_EXCL makes the check for an existing name and the creation one step, so two creators
      // cannot both succeed.
      flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
  }
  if (directory() < 0) return {nullptr, failure(errno, operation, name)};
  int fd = open_retrying(directory_fd_, name, flags);
  if (fd < 0) return {nullptr, failure(errno, operation, name)};
  // The descriptor gets its owner before the directory is synced, so a failing sync closes it on
  // return; the new name stays in the directory.
  auto file = std::make_unique<PosixFile>(fd, name);
  if (creates && naming == Naming::kDurable) {
    if (Status s = sync_directory()) return {nullptr, s};
  }
  return {std::move(file), {}};
}

// Syncs the directory but not the contents of `from`: a caller that needs those after a crash has
// to call sync() on the file before renaming it.
Status PosixFileSystem::rename(const std::string& from, const std::string& to) {
  const std::string operation = "renaming " + from + " to";
  if (directory() < 0) return failure(errno, operation, to);
  if (::renameat(directory_fd_, from.c_str(), directory_fd_, to.c_str()) != 0) {
    return failure(errno, operation, to);
  }
  return sync_directory();
}

Status PosixFileSystem::remove(const std::string& name) {
  return remove_file(name, Naming::kDurable);
}

Status PosixFileSystem::remove_scratch(const std::string& name) {
  return remove_file(name, Naming::kScratch);
}

Status PosixFileSystem::remove_file(const std::string& name, Naming naming) {
  if (directory() < 0) return failure(errno, "removing", name);
  if (::unlinkat(directory_fd_, name.c_str(), 0) != 0) return failure(errno, "removing", name);
  return naming == Naming::kDurable ? sync_directory() : Status{};
}

Result<std::unique_ptr<FileLock>> PosixFileSystem::lock(const std::string& name, LockKind kind) {
  if (!is_bare_name(name)) return {nullptr, Status::from_errno(EINVAL, "locking", name)};
  if (directory() < 0) return {nullptr, failure(errno, "opening", name)};
  // A lock file that may only be read still takes both kinds of lock: flock() asks nothing of
  // the open mode. O_NONBLOCK: a pipe of that name must not keep the open waiting.
  const int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = open_retrying(directory_fd_, name, O_RDWR | O_CREAT | flags);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // The second open overwrites errno. If it finds no file, the useful answer is why the file
    // could not be created, so the first refusal is put back.
    int refused = errno;
    fd = open_retrying(directory_fd_, name, O_RDONLY | flags);
    if (fd < 0 && errno == ENOENT) errno = refused;
  }
  if (fd < 0 && errno == EISDIR) return {nullptr, not_a_lock_file(name, EISDIR, "a directory")};
  if (fd < 0 && errno == ELOOP) {
    return {nullptr, not_a_lock_file(name, ELOOP, "a symbolic link")};
  }
  if (fd < 0) return {nullptr, failure(errno, "opening", name)};
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    Status failed = Status::from_errno(errno, "reading the status of", name);
    ::close(fd);
    return {nullptr, failed};
  }
  // From here the object closes the descriptor on each return, including the refusals below,
  // before any lock is taken.
  auto held = std::make_unique<PosixLock>(fd, id_of_stat(st));
  // A directory gets this far only by the read-only open, since opening one for writing fails with
  // EISDIR.
  if (!S_ISREG(st.st_mode)) {
    return {nullptr, not_a_lock_file(name, EINVAL,
                                     S_ISDIR(st.st_mode) ? "a directory" : "a device or a pipe")};
  }
  // The lock goes to the file opened above, even if the name has been given to another since.
  // Comparing the lock's id() with id_of(name) shows whether they are still the same.
  if (Status e = flock_now(fd, kind, name)) return {nullptr, e};
  return {std::move(held), {}};
}

Result<std::vector<std::string>> PosixFileSystem::list_names() {
  // A descriptor of its own: reading the entries moves its offset.
  int fd =
      directory() < 0 ? -1 : open_retrying(directory_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // On success the stream owns fd and closedir() closes it; only when fdopendir() fails must fd be
  // closed here.
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (dir == nullptr) {
    Status failed = failure(errno, "listing", "the directory");
    if (fd >= 0) ::close(fd);
    return {{}, failed};
  }
  std::vector<std::string> names;
  // readdir() returns null both at the end and on an error, and only errno tells them apart. It is
  // therefore cleared first and saved before closedir() can change it.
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

Result<FileId> PosixFileSystem::id_of(const std::string& name) {
  if (!is_bare_name(name)) return {{}, Status::from_errno(EINVAL, "reading the status of", name)};
  if (directory() < 0) return {{}, failure(errno, "reading the status of", name)};
  struct stat st;
  // Looks the name up afresh, so the answer can change between calls, unlike File::id(), which
  // follows the open descriptor.
  if (::fstatat(directory_fd_, name.c_str(), &st, 0) != 0) {
    return {{}, failure(errno, "reading the status of", name)};
  }
  return {id_of_stat(st), {}};
}

// Asks for permission without creating anything, so a later creation can still fail, for example
// on a full disk.
Status PosixFileSystem::can_create_files() {
  if (directory() < 0) return failure(errno, "opening the directory", directory_);
  // Write and search permission, and a file system mounted for writing. (Real and effective
  // ids are the same for these programs.)
  if (::faccessat(directory_fd_, ".", W_OK | X_OK, 0) != 0) {
    return Status::from_errno(errno, "creating files in", "the directory " + directory_);
  }
  return {};
}

}  // namespace talveron::data
