/*
 * Reads the argument list in one pass from left to right and returns the outcome as a
 * ProgramOptions, printing nothing itself. Help, version and a refusal return at once, so
 * arguments after them are not looked at. The caller acts on the run value and prints the usage
 * text where it is wanted.
 */
#include "app/command_line.h"

#include "data/printable_text.h"

namespace talveron::app {

ProgramOptions parse_program_options(const std::vector<std::string>& args) {
  ProgramOptions options;
  const auto refuse = [&](std::string problem) {
    options.run = ProgramOptions::Run::kRefused;
    options.problem = std::move(problem);
    return options;
  };
  // Order decides the outcome: `--help junk` shows the help, while `junk --help` is refused.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.run = ProgramOptions::Run::kHelp;
      return options;
    }
    if (arg == "--version") {
      options.run = ProgramOptions::Run::kVersion;
      return options;
    }
    if (arg == "--ascii") {
      options.ascii = true;
      continue;
    }
    if (arg == "-C" || (arg.starts_with("-C") && arg.size() > 2)) {
      // Both forms below store a non-empty string, so an empty directory here means that -C has
      // not been seen yet.
      if (!options.directory.empty()) return refuse("-C given twice");
      if (arg == "-C") {
        if (i + 1 == args.size() || args[i + 1].empty()) return refuse("-C needs a directory");
        // The next argument is taken whatever it looks like: `-C --ascii` names a directory called
        // --ascii. The increment keeps the loop from reading it again as an option.
        options.directory = args[++i];
      } else {
        options.directory = arg.substr(2);
      }
      continue;
    }
    return refuse("unexpected '" + data::printable(arg) + "'");
  }
  return options;
}

std::string program_usage() {
  return "usage: talveron [-C DIR] [--ascii]\n"
         "       talveron --help | --version\n"
         "\n"
         "A directory of U.S. ZIP codes for the terminal. Talveron works on TALVERON.DAT and\n"
         "STATES.DAT, with their key files, in the current directory (or DIR); talveron-db\n"
         "imports them from CSV. See talveron(1).\n"
         "\n"
         "  -C DIR     start in DIR\n"
         "  --ascii    draw with ASCII characters only (as in a locale without UTF-8)\n"
         "  --help     show this text\n"
         "  --version  show the version\n";
}

}  // namespace talveron::app
