#pragma once
// `import zips|states FILE.csv [--replace]`: a data file and its key files made anew from the
// rows of a CSV file, or nothing changed at all.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "data/file_system.h"
#include "tools/talveron-db/file_columns.h"
#include "tools/talveron-db/progress.h"

namespace talveron::dbtool {

// Records in the file's layout, one after another, in the order of the CSV rows.
struct RecordSet {
  std::string bytes;
  std::int64_t count = 0;
};

// Turns CSV text (UTF-8, a header row naming the columns in any order) into records. Texts
// longer than their field are cut, each cut reported on warnings with its line. csv_name names
// the file in messages. Throws ToolError for the first row that cannot be stored as it stands
// (malformed CSV or UTF-8, a character without a code page 437 form, a missing field, a value
// that a unique key already holds).
RecordSet read_records(std::string csv_text, std::string_view csv_name,
                       const FileColumns& columns, std::ostream& warnings, Progress& progress);

// The whole command: refuses to replace an existing data file unless replace is set, reads the
// CSV file, writes the records through temporary files and puts them in place only when all of
// it succeeded. Reports the outcome on out. Throws ToolError.
void import_file(data::FileSystem& fs, const FileColumns& columns, const std::string& csv_path,
                 bool replace, std::ostream& out, std::ostream& warnings, Progress& progress);

}  // namespace talveron::dbtool
