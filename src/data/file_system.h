#pragma once
// The one seam between the keyed files and the operating system. Everything the data layer does
// to the disk goes through these few calls, so tests can run it on memory, fail any single call
// or "crash" it. Failures are errno values (ENOENT, EACCES, ENOSPC, EROFS, ...); the layer turns
// them into its error codes.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace talveron::data {

// An errno value from the file system, 0 for none. It is not a code of the layer's error table:
// error_from_errno() turns one into that.
struct SysError {
  int value = 0;
  // True for a failure: `if (SysError e = step()) return e;`.
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr bool operator==(SysError, SysError) = default;
  // Compares with an errno constant: `error == ENOENT`.
  friend constexpr bool operator==(SysError error, int errno_value) {
    return error.value == errno_value;
  }
};

std::ostream& operator<<(std::ostream& out, SysError error);  // the errno number

struct IoStatus {
  SysError error;
  bool ok() const { return !error; }
};

template <class T>
struct IoResult {
  T value{};
  SysError error;
  bool ok() const { return !error; }
};

class File {
 public:
  virtual ~File() = default;
  // Reads up to out.size() bytes at offset; fewer only at the end of the file.
  virtual IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  // Writes all of data at offset (growing the file as needed), or fails.
  virtual IoStatus write_at(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;
  virtual IoResult<std::uint64_t> size() = 0;
  virtual IoStatus truncate(std::uint64_t size) = 0;
  // Returns once everything written so far would survive a crash or a power loss.
  virtual IoStatus sync() = 0;
};

enum class OpenMode {
  kReadOnly,        // an existing file, for reading
  kReadWrite,       // an existing file, for reading and writing
  kCreateTruncate,  // a new or emptied file, for reading and writing
  kCreateExclusive, // a new file, for reading and writing: EEXIST when the name is taken by
                    // anything (a file, a directory, a link, which is never followed)
};

enum class LockKind { kShared, kExclusive };

// An advisory lock, held until the object is destroyed. Locks of one name conflict between any
// two holders, in one process or in two: shared with shared never, exclusive with anything.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// Names are bare file names inside the file system's one directory.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual IoResult<std::unique_ptr<File>> open(const std::string& name, OpenMode mode) = 0;
  // Replaces `to` by `from` in one step; the new name survives a crash once this returns.
  virtual IoStatus rename(const std::string& from, const std::string& to) = 0;
  virtual IoStatus remove(const std::string& name) = 0;
  // Takes the lock on the lock file `name` without waiting, creating the (empty) file when it
  // is missing and never following a link. EWOULDBLOCK when a holder prevents it; EACCES or
  // EROFS when the file is missing and the directory refuses to create it.
  virtual IoResult<std::unique_ptr<FileLock>> lock(const std::string& name, LockKind kind) = 0;
  // Every name in the directory (files, links and directories alike), sorted.
  virtual IoResult<std::vector<std::string>> list_names() = 0;
};

}  // namespace talveron::data
