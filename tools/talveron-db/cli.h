#pragma once
// The talveron-db command: fills, exports, checks and repairs the data files of one directory.

#include <ostream>
#include <string>
#include <vector>

#include "tools/talveron-db/progress.h"

namespace talveron::dbtool {

// Runs one command line (args without the program name) and returns the exit status: 0 done,
// 1 failed (one "talveron-db: ..." line on err says why) or, for find, nothing found, 2 a wrong
// command line (the usage on err), 141 (128 + SIGPIPE) when out's reader went away: the command
// stopped at the write that found it gone, and nothing is said. CSV goes to out. With show_progress
// (err is a terminal) a progress bar appears on err for work that takes more than half a second,
// timed by clock (the system's steady clock unless given); the three-argument form shows none.
int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            bool show_progress);
int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            bool show_progress, const Progress::Clock& clock);

}  // namespace talveron::dbtool
