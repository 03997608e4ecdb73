#pragma once
// `init [--replace]`: a directory made ready for Talveron from the bundled data, the way a user
// would do it by hand: the states first, so that the import of the ZIP codes checks their states
// against them, then the ZIP codes.

#include <ostream>
#include <string>

#include "tools/talveron-db/io_meter.h"
#include "tools/talveron-db/progress.h"

namespace talveron::dbtool {

// Imports data_dir's states.csv into STATES.DAT and its zipcodes.csv into TALVERON.DAT, each
// all or nothing. Unless replace is set, refuses before changing anything when either data file
// exists. Throws ToolError; an import that fails leaves its own set as it was, and one done
// before it stays done.
void init_directory(IoMeter& fs, const std::string& data_dir, bool replace, std::ostream& out,
                    std::ostream& err, Progress& progress);

}  // namespace talveron::dbtool
