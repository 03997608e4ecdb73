#pragma once
// `export zips|states [--by city|state|zip] [--format csv|json]`: the records as CSV (UTF-8, LF
// line ends), a header row first, or as JSON lines; trailing blanks removed (record_output.h).

#include <ostream>
#include <string>

#include "data/fs/file_system.h"
#include "tools/talveron-db/command_line.h"
#include "tools/talveron-db/file_columns.h"
#include "tools/talveron-db/progress.h"

namespace talveron::dbtool {

// In record-number order, or in the order of the ZIP key that order names. Record-number order
// needs no key file; a key order needs current key files, except in a set that another process
// holds for writing: that set is read from its data file alone, as it stands, and sorted into
// the key's order (in_use_read.h), which err is told. Throws ToolError.
void export_file(data::FileSystem& fs, const FileColumns& columns, ExportOrder order,
                 OutputFormat format, std::ostream& out, std::ostream& err, Progress& progress);

}  // namespace talveron::dbtool
