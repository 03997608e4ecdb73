#pragma once
// `check` and `rebuild`: both data files and every key file, verified against the records or
// made anew from them.

#include <ostream>

#include "data/file_system.h"
#include "tools/talveron-db/progress.h"

namespace talveron::dbtool {

// Verifies TALVERON.DAT and STATES.DAT with their key files: each file's summary on out, each
// problem as a line on err. True only when both are present and consistent.
bool check_files(data::FileSystem& fs, std::ostream& out, std::ostream& err, Progress& progress);

// Rebuilds every key file of both data files. True when all were rebuilt; each failure is a
// line on err.
bool rebuild_files(data::FileSystem& fs, std::ostream& out, std::ostream& err, Progress& progress);

}  // namespace talveron::dbtool
