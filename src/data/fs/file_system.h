#pragma once
// The one seam between the keyed files and the operating system. Everything the data layer does
// to the disk goes through these few calls, so tests can run it on memory, fail any single call
// or "crash" it. Every call returns a Status (errors.h): a failure names the operation and the
// file with the system's own words ("writing TALVERON.CITYKEY: No space left on device") and
// keeps the errno value (ENOENT, EACCES, ENOSPC, EROFS, ...) for the callers that act on it.
// A missing file (ENOENT) is an answer the layer asks for, not always a failure.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/errors.h"

namespace talveron::data {

class File {
 public:
  virtual ~File() = default;
  // Reads up to out.size() bytes at offset; fewer only at the end of the file.
  virtual Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  // Writes all of data at offset (growing the file as needed), or fails.
  virtual Status write_at(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;
  virtual Result<std::uint64_t> size() = 0;
  virtual Status truncate(std::uint64_t size) = 0;
  // Returns once everything written so far would survive a crash or a power loss.
  virtual Status sync() = 0;
};

enum class OpenMode {
  kReadOnly,         // an existing file, for reading
  kReadWrite,        // an existing file, for reading and writing
  kCreateTruncate,   // a new or emptied file, for reading and writing
  kCreateExclusive,  // a new file, for reading and writing: EEXIST when the name is taken by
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
  virtual Result<std::unique_ptr<File>> open(const std::string& name, OpenMode mode) = 0;
  // Replaces `to` by `from` in one step; the new name survives a crash once this returns.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  virtual Status remove(const std::string& name) = 0;
  // Takes the lock on the lock file `name` without waiting, creating the (empty) file when it
  // is missing and never following a link. EWOULDBLOCK when a holder prevents it; EACCES or
  // EROFS when the file is missing and the directory refuses to create it.
  virtual Result<std::unique_ptr<FileLock>> lock(const std::string& name, LockKind kind) = 0;
  // Every name in the directory (files, links and directories alike), sorted.
  virtual Result<std::vector<std::string>> list_names() = 0;
};

}  // namespace talveron::data
