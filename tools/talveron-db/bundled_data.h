#pragma once
// Where init finds the ZIP codes and states that come with Talveron: the install puts them in a
// data directory of their own (share/talveron), which is found from the program's own place, so
// that an installed prefix works wherever it is moved; a program run from the build directory
// takes the source tree's sample/ instead.

#include <string>
#include <vector>

namespace talveron::dbtool {

inline constexpr const char* kBundledStates = "states.csv";
inline constexpr const char* kBundledZips = "zipcodes.csv";

struct BundledData {
  std::string directory;               // where both files are; empty when none was found
  std::vector<std::string> looked_in;  // every directory tried, in order
};

// The bundled data for the program at program_path: in the data directory beside it (its
// directory, then ../share/talveron or what the build was told), then, for a program of this
// build's directory, in the source tree. A directory counts when it holds both files.
BundledData find_bundled_data(const std::string& program_path);

// The path of the running program (/proc/self/exe). Throws ToolError when it cannot be told.
std::string this_program_path();

// "no bundled data found: looked in DIR (beside PROGRAM) ..." with what to do instead.
std::string no_bundled_data_text(const BundledData& found, const std::string& program_path);

}  // namespace talveron::dbtool
