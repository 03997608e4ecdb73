#pragma once
// `find city|state|zip PREFIX [--format csv|json]`: the ZIP codes whose city, state or zip
// starts with a prefix, in the order of that field's key, as CSV or JSON lines like export's.

#include <ostream>
#include <string_view>

#include "data/fs/file_system.h"
#include "tools/talveron-db/command_line.h"
#include "tools/talveron-db/progress.h"

namespace talveron::dbtool {

// Writes the records of TALVERON.DAT whose field of the key starts with prefix (UTF-8; a-z and
// A-Z count as equal, as in the key) to out, in the key's order, and returns whether there was
// one. It reads through the key: SET at the prefix, then NEXT while the field starts with it,
// so that it costs a few page reads plus those of the records found, however large the file.
// Opens the file for reading only. A set that another process holds for writing is read from
// its data file alone, every record, as it stands (in_use_read.h), which err is told. Throws
// ToolError.
bool find_records(data::FileSystem& fs, ExportOrder key, std::string_view prefix,
                  OutputFormat format, std::ostream& out, std::ostream& err, Progress& progress);

}  // namespace talveron::dbtool
