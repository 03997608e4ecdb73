#pragma once
// `check`, `rebuild` and `repair`: both data files and every key file, verified against the
// records, made anew from them, or put back together from whichever copy of each record is
// intact. The work happens inside the keyed files, so the progress bar follows the bytes they
// read and write through fs.

#include <ostream>

#include "tools/talveron-db/command_line.h"
#include "tools/talveron-db/io_meter.h"
#include "tools/talveron-db/progress.h"

namespace talveron::dbtool {

// Verifies TALVERON.DAT and STATES.DAT with their key files: each file's summary on out, each
// problem as a line on err, naming the key file concerned. True only when both are present and
// consistent.
bool check_files(IoMeter& fs, std::ostream& out, std::ostream& err, Progress& progress);

// Rebuilds every key file of both data files. True when all were rebuilt; each failure is a
// line on err.
bool rebuild_files(IoMeter& fs, std::ostream& out, std::ostream& err, Progress& progress);

// Repairs both files. Each record restored from a key file is a line on out, each one that no
// copy holds a line on err; where a set's files hold two versions of the records, each is a
// line on out, with the one kept, or what each choice would keep when `from` does not say and
// nothing was changed. True when both files were repaired and no record was lost.
bool repair_files(IoMeter& fs, RepairFrom from, std::ostream& out, std::ostream& err,
                  Progress& progress);

}  // namespace talveron::dbtool
