#pragma once
// The one seam between the keyed files and the operating system. Everything the data layer does
// to the disk goes through these few calls, so tests can run it on memory, fail any single call
// or "crash" it. Failures are errno values (ENOENT, EACCES, ENOSPC, EROFS, ...); the layer turns
// them into its error codes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace talveron::data {

struct IoStatus {
  int error = 0;  // errno value, 0 on success
  bool ok() const { return error == 0; }
};

template <class T>
struct IoResult {
  T value{};
  int error = 0;  // errno value, 0 on success
  bool ok() const { return error == 0; }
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
};

// Names are bare file names inside the file system's one directory.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual IoResult<std::unique_ptr<File>> open(const std::string& name, OpenMode mode) = 0;
  // Replaces `to` by `from` in one step; the new name survives a crash once this returns.
  virtual IoStatus rename(const std::string& from, const std::string& to) = 0;
  virtual IoStatus remove(const std::string& name) = 0;
};

}  // namespace talveron::data
