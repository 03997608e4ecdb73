#pragma once
// export and find on a set that another process holds for writing (Talveron open on the
// directory, say): its records are read from the data file alone (data/set/held_set_reader.h),
// without the set's lock or its key files, in record-number order or sorted into a key's order
// in the memory that import and the other commands sort in.

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>

#include "data/declarations.h"
#include "data/fs/file_system.h"
#include "tools/talveron-db/progress.h"
#include "tools/talveron-db/record_output.h"

namespace talveron::dbtool {

// Whether a record is one to write; an empty filter takes every record.
using RecordFilter = std::function<bool(std::span<const char> record)>;

// Says on err, once, that the set is in use and is read as its data file stands; then writes
// the live records that `wanted` takes to rows, in the order of `key` (-1: record numbers), and
// returns how many it wrote. `doing` labels the progress. Throws ToolError.
std::int64_t write_records_in_use(data::FileSystem& fs, const data::FileDecl& decl, int key,
                                  const RecordFilter& wanted, RecordOutput& rows, std::ostream& err,
                                  Progress& progress, const std::string& doing);

}  // namespace talveron::dbtool
