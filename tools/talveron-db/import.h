#pragma once
// `import zips|states FILE.csv [--replace]`: a data file and its key files made anew from the
// rows of a CSV file, or nothing changed at all.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_set>

#include "tools/talveron-db/file_columns.h"
#include "tools/talveron-db/io_meter.h"
#include "tools/talveron-db/progress.h"
#include "tools/talveron-db/record_maker.h"

namespace talveron::dbtool {

// Records in the file's layout, one after another, in the order of the CSV rows.
struct RecordSet {
  std::string bytes;
  std::int64_t count = 0;
  std::int64_t warnings = 0;
};

struct ImportOptions {
  bool replace = false;  // an existing data file may be replaced
  bool strict = false;   // each warning is an error, and nothing is imported
  bool verbose = false;  // every warning shown, not only the first few of each kind
};

// Turns CSV text that is already in memory (UTF-8, a header row naming the columns in any order)
// into records, with the checks and warnings of import_file. csv_name names the text in messages.
// Throws ToolError.
RecordSet read_records(std::string csv_text, std::string_view csv_name, const FileColumns& columns,
                       std::ostream& warnings, Progress& progress, const ImportChecks& checks = {});

// The whole command: refuses to replace an existing data file unless options.replace is set,
// then reads the CSV file row by row, each row's record written at once through temporary
// files, which are put in place only when all of it succeeded. The command itself holds one row
// at a time, so its memory grows with the longest row, not with the number of rows. What looks
// like a mistake is a warning on err with its line: a text cut to its field, a character stored
// in its nearest form, a quote inside an unquoted field, a blank row, a zip that is not five
// digits, a state that STATES.DAT (when it exists) lacks; with options.strict the first one is
// an error. Reports the outcome on out, with the number of warnings. Throws ToolError for a
// file that cannot be read or written and for the first row that cannot be stored (malformed
// CSV or UTF-8, a missing field, a value that a unique key already holds); the temporary files
// are then gone.
void import_file(IoMeter& fs, const FileColumns& columns, const std::string& csv_path,
                 const ImportOptions& options, std::ostream& out, std::ostream& err,
                 Progress& progress);

}  // namespace talveron::dbtool
