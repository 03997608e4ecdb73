#pragma once
// The talveron-db command: fills, exports, checks and repairs the data files of one directory.

#include <ostream>
#include <string>
#include <vector>

namespace talveron::dbtool {

// Runs one command line (args without the program name) and returns the exit status: 0 done,
// 1 failed (one "talveron-db: ..." line on err says why), 2 a wrong command line (the usage on
// err). CSV goes to out. With show_progress a progress bar appears on err for work that takes
// more than a second; the three-argument form shows none.
int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            bool show_progress);

}  // namespace talveron::dbtool
