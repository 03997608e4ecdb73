#pragma once
// The program's command line: nothing, to run in the current directory, or -C DIR to run in
// DIR, and --ascii to write only ASCII to the terminal; --help and --version print and end.
// Anything else is refused before the terminal is touched.

#include <string>
#include <vector>

namespace talveron::app {

struct ProgramOptions {
  enum class Run { kProgram, kHelp, kVersion, kRefused };
  Run run = Run::kProgram;
  std::string directory;  // -C DIR; empty: the current directory
  bool ascii = false;     // --ascii: only ASCII, whatever the locale
  std::string problem;    // why the line was refused
};

// The arguments after the program's name.
ProgramOptions parse_program_options(const std::vector<std::string>& args);

// The usage text, ending in a newline.
std::string program_usage();

}  // namespace talveron::app
