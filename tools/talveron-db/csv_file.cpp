/*
 * Wraps a read-only POSIX descriptor that is open for the object's whole life.
 */
#include "tools/talveron-db/csv_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "data/printable_text.h"
#include "tools/talveron-db/tool_error.h"

namespace talveron::dbtool {

CsvFile::CsvFile(std::string path)
    : path_(std::move(path)), fd_(::open(path_.c_str(), O_RDONLY | O_CLOEXEC)) {
  // When this throws, the destructor doesn't run, and there is no descriptor to close.
  if (fd_ < 0) throw ToolError(data::printable(path_) + ": " + std::strerror(errno));
}

CsvFile::~CsvFile() { ::close(fd_); }

std::int64_t CsvFile::size() const {
  struct stat info {};
  // Only a regular file reports its length; a failed fstat also gives 0.
  return ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
}

std::size_t CsvFile::read(char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    // A read interrupted by a signal is tried again.
    if (errno != EINTR)
      throw ToolError("reading " + data::printable(path_) + ": " + std::strerror(errno));
  }
}

}  // namespace talveron::dbtool
