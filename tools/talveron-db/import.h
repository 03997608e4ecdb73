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

// Turns CSV text that is already in memory (UTF-8, a header row naming the columns in any order)
// into records, with the checks and warnings of import_file. csv_name names the text in messages.
// Throws ToolError.
RecordSet read_records(std::string csv_text, std::string_view csv_name,
                       const FileColumns& columns, std::ostream& warnings, Progress& progress);

// The whole command: refuses to replace an existing data file unless replace is set, then reads
// the CSV file row by row, each row's record written at once through temporary files, which are
// put in place only when all of it succeeded. The command itself holds one row at a time, so its
// memory grows with the longest row, not with the number of rows. Texts longer than their field
// are cut, each cut reported on warnings with its line. Reports the outcome on out. Throws
// ToolError for a file that cannot be read or written and for the first row that cannot be
// stored as it stands (malformed CSV or UTF-8, a character without a code page 437 form, a
// missing field, a value that a unique key already holds); the temporary files are then gone.
void import_file(data::FileSystem& fs, const FileColumns& columns, const std::string& csv_path,
                 bool replace, std::ostream& out, std::ostream& warnings, Progress& progress);

}  // namespace talveron::dbtool
