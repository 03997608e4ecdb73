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

// What a file is, whatever its names: two names of one file (links) give the same, and a file
// put in the place of another under its name gives another.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

enum class LockKind { kShared, kExclusive };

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
  // The file this one is open on, whatever name it was opened by.
  virtual Result<FileId> id() = 0;
  // Takes an advisory lock on the file itself without waiting, held until this object is
  // destroyed; EWOULDBLOCK when a holder prevents it. It conflicts as the locks of lock files
  // do (FileLock), whichever name each holder opened the file by.
  virtual Status lock(LockKind kind) = 0;
};

enum class OpenMode {
  kReadOnly,         // an existing file, for reading
  kReadWrite,        // an existing file, for reading and writing
  kCreateTruncate,   // a new or emptied file, for reading and writing
  kCreateExclusive,  // a new file, for reading and writing: EEXIST when the name is taken by
                     // anything (a file, a directory, a link, which is never followed)
};

// An advisory lock, held until the object is destroyed. Locks of one file conflict between any
// two holders, in one process or in two: shared with shared never, exclusive with anything. The
// lock belongs to the file, not to its name: a holder keeps it when the name is removed or
// given to another file, and then no longer keeps out whoever locks the new file of that name.
class FileLock {
 public:
  virtual ~FileLock() = default;
  // The lock file it holds.
  virtual FileId id() const = 0;
};

// Names are bare file names inside the file system's one directory.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual Result<std::unique_ptr<File>> open(const std::string& name, OpenMode mode) = 0;
  // Replaces `to` by `from` in one step; the new name survives a crash once this returns.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  virtual Status remove(const std::string& name) = 0;
  // A scratch file: data that its user keeps only while it runs (the sorted runs of a sort) and
  // removes itself. As open(name, OpenMode::kCreateExclusive) and remove(name), except that
  // neither change of name need survive a crash: a leftover is its user's to clear away (the
  // set's next writer removes it, file_set.h). A file system that makes every change of name
  // durable at once, as these defaults do, need not override them; one that passes calls on to
  // another passes these on too.
  virtual Result<std::unique_ptr<File>> create_scratch(const std::string& name) {
    return open(name, OpenMode::kCreateExclusive);
  }
  virtual Status remove_scratch(const std::string& name) { return remove(name); }
  // Takes the lock on the lock file `name` without waiting, creating the (empty) file when it
  // is missing and never following a link. EWOULDBLOCK when a holder prevents it; EACCES or
  // EROFS when the file is missing and the directory refuses to create it; a name that is a
  // directory, a link or anything but a plain file is refused, saying so.
  virtual Result<std::unique_ptr<FileLock>> lock(const std::string& name, LockKind kind) = 0;
  // Every name in the directory (files, links and directories alike), sorted.
  virtual Result<std::vector<std::string>> list_names() = 0;
  // The file that `name` names now, following a link; ENOENT when there is none.
  virtual Result<FileId> id_of(const std::string& name) = 0;
  // Success when new files can be made in the directory; else the refusal (EACCES, EPERM,
  // EROFS), which an existing file of it does not show.
  virtual Status can_create_files() = 0;
};

}  // namespace talveron::data
