#pragma once
// The CSV file an import reads, in chunks; a failure is a ToolError that names the file.

#include <cstddef>
#include <cstdint>
#include <string>

namespace talveron::dbtool {

class CsvFile {
 public:
  explicit CsvFile(std::string path);  // throws ToolError when it cannot be opened
  ~CsvFile();
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;

  // 0 when the size cannot be told (a pipe, for example).
  std::int64_t size() const;

  // What CsvSource asks for: up to size bytes, 0 at the end of the file.
  std::size_t read(char* buffer, std::size_t size);

 private:
  std::string path_;
  int fd_;
};

}  // namespace talveron::dbtool
