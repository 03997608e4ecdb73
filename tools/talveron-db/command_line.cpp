/*
 * Turns the argument words into a CommandLine, or into a message about what is wrong, without
 * touching the file system. One index moves through the words: leading -C options first, then the
 * command word, then whatever that command accepts, with import and export sharing one parser.
 * Parsing stops at the first mistake it finds and the result then holds no command, so a caller
 * can't run a half-filled one. Words quoted back in a message go through data::printable first.
 */
#include "tools/talveron-db/command_line.h"

#include <cstddef>
#include <utility>

#include "data/printable_text.h"

namespace talveron::dbtool {
namespace {

ParseResult wrong(std::string problem) { return ParseResult{std::nullopt, std::move(problem)}; }

std::optional<Which> parse_which(std::string_view word) {
  if (word == "zips") return Which::kZips;
  if (word == "states") return Which::kStates;
  return std::nullopt;
}

// Serves both --by and the key of find. No word maps to kRecordNumber, so an export gets that
// order only when --by is left out.
std::optional<ExportOrder> parse_order(std::string_view word) {
  if (word == "city") return ExportOrder::kCity;
  if (word == "state") return ExportOrder::kState;
  if (word == "zip") return ExportOrder::kZip;
  return std::nullopt;
}

bool is_format_option(std::string_view arg) {
  return arg == "--format" || arg.starts_with("--format=");
}

// The --format option at args[i], for export and find: its value, csv or json, goes to command,
// and i moves past it. What is wrong when it has another value or was given before.
std::optional<std::string> take_format(const std::vector<std::string>& args, std::size_t& i,
                                       CommandLine& command, bool& given) {
  std::string value;
  // In the two-word form i ends on the value, and the caller's loop increment then steps to the
  // next argument. Incrementing before the comparison lets a trailing --format fail without
  // reading past the end of args.
  if (args[i] == "--format") {
    if (++i == args.size()) return "--format needs csv or json";
    value = args[i];
  } else {
    // Drops the nine characters of "--format=": "--format=json" leaves "json", and a bare
    // "--format=" leaves an empty value, which is refused below.
    value = args[i].substr(9);
  }
  // A second --format is refused even when it repeats the first value.
  if (given || (value != "csv" && value != "json")) return "--format takes one of csv or json";
  command.format = value == "json" ? OutputFormat::kJson : OutputFormat::kCsv;
  given = true;
  return std::nullopt;
}

// The words after "import" or "export": zips or states, then its operands and options in any
// order.
ParseResult parse_transfer(CommandLine command, const std::vector<std::string>& args,
                           std::size_t i) {
  std::string_view verb = command.action == Action::kImport ? "import" : "export";
  if (i == args.size()) return wrong(std::string(verb) + ": say zips or states");
  std::optional<Which> which = parse_which(args[i]);
  if (!which)
    return wrong(std::string(verb) + ": unknown file '" + data::printable(args[i]) +
                 "' (zips or states)");
  // Must be set before the loop, which accepts --by only for zips.
  command.which = *which;
  bool have_path = false;
  bool have_order = false;
  bool have_format = false;
  for (++i; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Options are tested together with the action, so --strict after export, or --by after "export
    // states", falls through to the last branch and is reported as unexpected.
    if (command.action == Action::kImport && arg == "--replace") {
      command.replace = true;
    } else if (command.action == Action::kImport && arg == "--strict") {
      command.strict = true;
    } else if (command.action == Action::kImport && arg == "--verbose") {
      command.verbose = true;
    } else if (command.action == Action::kExport && command.which == Which::kZips &&
               (arg == "--by" || arg.starts_with("--by="))) {
      std::string value;
      if (arg == "--by") {
        if (++i == args.size()) return wrong("--by needs city, state or zip");
        value = args[i];
      } else {
        value = arg.substr(5);
      }
      std::optional<ExportOrder> order = parse_order(value);
      if (!order || have_order) return wrong("--by takes one of city, state or zip");
      command.order = *order;
      have_order = true;
    } else if (command.action == Action::kExport && is_format_option(arg)) {
      if (auto problem = take_format(args, i, command, have_format)) return wrong(*problem);
    } else if (command.action == Action::kImport && !arg.starts_with("-") && !have_path) {
      command.csv_path = arg;
      have_path = true;
    } else {
      return wrong("unexpected '" + data::printable(arg) + "'");
    }
  }
  if (command.action == Action::kImport && !have_path) return wrong("import: name the CSV file");
  return ParseResult{command, {}};
}

}  // namespace

ParseResult parse_command_line(const std::vector<std::string>& args) {
  CommandLine command;
  std::size_t i = 0;
  // Takes both "-C data" and "-Cdata". When -C is repeated the last directory wins, and it is
  // recognised only ahead of the command word.
  while (i < args.size() && args[i].starts_with("-C")) {
    if (args[i] != "-C") {
      command.directory = args[i].substr(2);
    } else if (i + 1 < args.size()) {
      command.directory = args[++i];
    } else {
      return wrong("-C needs a directory");
    }
    if (command.directory.empty()) return wrong("-C needs a directory");
    ++i;
  }
  if (i == args.size()) return wrong("no command given");

  // From here i stands on the first word after the command, where each branch below starts.
  const std::string& verb = args[i++];
  if (verb == "-h" || verb == "--help" || verb == "help" || verb == "--version") {
    command.action = verb == "--version" ? Action::kVersion : Action::kHelp;
    if (i != args.size()) return wrong("unexpected '" + data::printable(args[i]) + "'");
    return ParseResult{command, {}};
  }
  if (verb == "find") {
    command.action = Action::kFind;
    std::vector<std::string> operands;  // the key and the prefix, around the options
    bool have_format = false;
    for (; i < args.size(); ++i) {
      // Anything but --format counts as an operand, even with a leading dash, so a prefix such as
      // "-5" can be searched for.
      if (!is_format_option(args[i])) {
        operands.push_back(args[i]);
      } else if (auto problem = take_format(args, i, command, have_format)) {
        return wrong(*problem);
      }
    }
    if (operands.empty()) return wrong("find: say city, state or zip");
    std::optional<ExportOrder> key = parse_order(operands[0]);
    if (!key)
      return wrong("find: unknown key '" + data::printable(operands[0]) + "' (city, state or zip)");
    command.order = *key;
    // Checked after the key, so "find town" complains about the unknown key and not about the
    // missing prefix.
    if (operands.size() == 1) return wrong("find: name the prefix to look for");
    command.prefix = operands[1];
    if (operands.size() > 2) return wrong("unexpected '" + data::printable(operands[2]) + "'");
    return ParseResult{command, {}};
  }
  if (verb == "import" || verb == "export") {
    command.action = verb == "import" ? Action::kImport : Action::kExport;
    return parse_transfer(command, args, i);
  }
  if (verb == "repair") {
    command.action = Action::kRepair;
    for (; i < args.size(); ++i) {
      // kAsFound doubles as the mark of an unknown word, since no option selects it.
      const RepairFrom from = args[i] == "--from-data"   ? RepairFrom::kDataFile
                              : args[i] == "--from-keys" ? RepairFrom::kKeyFiles
                                                         : RepairFrom::kAsFound;
      if (from == RepairFrom::kAsFound)
        return wrong("unexpected '" + data::printable(args[i]) + "'");
      // Repeating the same option is harmless; only two different ones conflict.
      if (command.repair_from != RepairFrom::kAsFound && command.repair_from != from) {
        return wrong("repair: --from-data and --from-keys exclude each other");
      }
      command.repair_from = from;
    }
    return ParseResult{command, {}};
  }
  if (verb == "init") {
    command.action = Action::kInit;
    for (; i < args.size(); ++i) {
      if (args[i] != "--replace") return wrong("unexpected '" + data::printable(args[i]) + "'");
      command.replace = true;
    }
    return ParseResult{command, {}};
  }
  if (verb == "check" || verb == "rebuild") {
    command.action = verb == "check" ? Action::kCheck : Action::kRebuild;
    if (i != args.size()) return wrong("unexpected '" + data::printable(args[i]) + "'");
    return ParseResult{command, {}};
  }
  return wrong("unknown command '" + data::printable(verb) + "'");
}

}  // namespace talveron::dbtool
