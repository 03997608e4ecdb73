#pragma once
// `export zips|states [--by city|state|zip]`: the records as CSV (UTF-8, LF line ends), a header
// row first, trailing blanks removed.

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "data/file_system.h"
#include "tools/talveron-db/command_line.h"
#include "tools/talveron-db/file_columns.h"
#include "tools/talveron-db/progress.h"

namespace talveron::dbtool {

// The text of an export: the header row, then one row per record, its columns' fields as UTF-8
// without their trailing blanks. Import reads it back as the same records.
class ExportRows {
 public:
  explicit ExportRows(const FileColumns& columns);
  void append_header(std::string& out);
  // A record of the file's layout (record_length bytes).
  void append_row(std::string& out, std::span<const char> record);

 private:
  const FileColumns& columns_;
  std::vector<std::string> fields_;  // kept between rows, so that their memory is reused
};

// In record-number order, or in the order of the ZIP key that order names. Record-number order
// needs no key file; a key order needs current key files. Throws ToolError.
void export_file(data::FileSystem& fs, const FileColumns& columns, ExportOrder order,
                 std::ostream& out, Progress& progress);

}  // namespace talveron::dbtool
