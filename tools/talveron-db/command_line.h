#pragma once
// The tool's command line:
//   talveron-db [-C DIR] init [--replace]
//   talveron-db [-C DIR] import zips FILE.csv [--replace] [--strict] [--verbose]
//   talveron-db [-C DIR] import states FILE.csv [--replace] [--strict] [--verbose]
//   talveron-db [-C DIR] export zips [--by city|state|zip] [--format csv|json]
//   talveron-db [-C DIR] export states [--format csv|json]
//   talveron-db [-C DIR] find city|state|zip PREFIX [--format csv|json]
//   talveron-db [-C DIR] check
//   talveron-db [-C DIR] rebuild
//   talveron-db [-C DIR] repair [--from-data | --from-keys]
//   talveron-db --version

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talveron::dbtool {

enum class Action { kInit, kImport, kExport, kFind, kCheck, kRebuild, kRepair, kHelp, kVersion };
enum class Which { kZips, kStates };
// The order of an export: record numbers, or one of the ZIP keys; for find, the key searched.
enum class ExportOrder { kRecordNumber, kCity, kState, kZip };
// What export and find write: CSV with a header row, or one JSON object per line.
enum class OutputFormat { kCsv, kJson };
// Which version of the records repair keeps where the files hold two: none unless it may
// choose by itself, the data file's, or the latest whole one of the key files.
enum class RepairFrom { kAsFound, kDataFile, kKeyFiles };

struct CommandLine {
  std::string directory = ".";  // where the data files are; the CSV path is not relative to it
  Action action = Action::kHelp;
  Which which = Which::kZips;
  std::string csv_path;                            // import
  bool replace = false;                            // import, init
  bool strict = false;                             // import
  ExportOrder order = ExportOrder::kRecordNumber;  // export zips, find
  std::string prefix;                              // find
  OutputFormat format = OutputFormat::kCsv;        // export, find
  RepairFrom repair_from = RepairFrom::kAsFound;   // repair
  bool verbose = false;                            // import
};

struct ParseResult {
  std::optional<CommandLine> command;  // no value: the command line is wrong
  std::string problem;                 // what is wrong with it
};

// args without the program name.
ParseResult parse_command_line(const std::vector<std::string>& args);

inline constexpr std::string_view kUsage =
    "usage: talveron-db [-C DIR] init [--replace]\n"
    "       talveron-db [-C DIR] import zips|states FILE.csv\n"
    "                   [--replace] [--strict] [--verbose]\n"
    "       talveron-db [-C DIR] export zips [--by city|state|zip] [--format csv|json]\n"
    "       talveron-db [-C DIR] export states [--format csv|json]\n"
    "       talveron-db [-C DIR] find city|state|zip PREFIX [--format csv|json]\n"
    "       talveron-db [-C DIR] check\n"
    "       talveron-db [-C DIR] rebuild\n"
    "       talveron-db [-C DIR] repair [--from-data | --from-keys]\n"
    "       talveron-db --version\n";

}  // namespace talveron::dbtool
