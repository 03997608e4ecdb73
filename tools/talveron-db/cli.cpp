#include "tools/talveron-db/cli.h"

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <new>

#include "context/version.h"
#include "data/errors.h"
#include "data/fs/posix_file_system.h"
#include "data/printable_text.h"
#include "tools/talveron-db/bundled_data.h"
#include "tools/talveron-db/command_line.h"
#include "tools/talveron-db/export.h"
#include "tools/talveron-db/file_columns.h"
#include "tools/talveron-db/find.h"
#include "tools/talveron-db/help.h"
#include "tools/talveron-db/import.h"
#include "tools/talveron-db/init.h"
#include "tools/talveron-db/io_meter.h"
#include "tools/talveron-db/maintenance.h"
#include "tools/talveron-db/output_stream.h"
#include "tools/talveron-db/progress.h"
#include "tools/talveron-db/tool_error.h"

namespace talveron::dbtool {
namespace {

constexpr int kFailed = 1;
constexpr int kWrongUsage = 2;
constexpr int kNoneFound = 1;               // find, as grep does
constexpr int kReaderGone = 128 + SIGPIPE;  // as a shell tells a command that SIGPIPE ended

// init makes its directory when it is not there yet (and the ones it is in); the other commands
// need it to be there.
void make_directory(const std::string& directory) {
  std::error_code failed;
  std::filesystem::create_directories(directory, failed);
  if (failed) throw ToolError(data::printable(directory) + ": " + failed.message());
}

void require_directory(const std::string& directory) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw ToolError(data::printable(directory) + ": no such directory");
  }
}

// --help and --version, which need no directory.
int answer(const CommandLine& command, std::ostream& out) {
  if (command.action == Action::kVersion) {
    out << "talveron-db (" << context::kVersionText << ")\n";
  } else {
    out << kUsage << kHelp;
  }
  return 0;
}

// Returns the exit status of a command that may throw ToolError.
int run_command(const CommandLine& command, std::ostream& out, std::ostream& err,
                Progress& progress) {
  if (command.action == Action::kHelp || command.action == Action::kVersion) {
    return answer(command, out);
  }
  std::string bundled_data;
  if (command.action == Action::kInit) {
    const std::string program = this_program_path();
    const BundledData found = find_bundled_data(program);
    if (found.directory.empty()) throw ToolError(no_bundled_data_text(found, program));
    bundled_data = found.directory;
    make_directory(command.directory);
  }
  require_directory(command.directory);
  data::PosixFileSystem disk(command.directory);
  IoMeter fs(disk);
  switch (command.action) {
    case Action::kInit:
      init_directory(fs, bundled_data, command.replace, out, err, progress);
      return 0;
    case Action::kImport:
      import_file(fs, file_columns(command.which), command.csv_path,
                  ImportOptions{command.replace, command.strict, command.verbose}, out, err,
                  progress);
      return 0;
    case Action::kExport:
      export_file(fs, file_columns(command.which), command.order, command.format, out, err,
                  progress);
      return 0;
    case Action::kFind:
      return find_records(fs, command.order, command.prefix, command.format, out, err, progress)
                 ? 0
                 : kNoneFound;
    case Action::kCheck:
      return check_files(fs, out, err, progress) ? 0 : kFailed;
    case Action::kRebuild:
      return rebuild_files(fs, out, err, progress) ? 0 : kFailed;
    case Action::kRepair:
      return repair_files(fs, command.repair_from, out, err, progress) ? 0 : kFailed;
    case Action::kHelp:
    case Action::kVersion:
      break;
  }
  return answer(command, out);
}

}  // namespace

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return run_cli(args, out, err, false);
}

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            bool show_progress) {
  return run_cli(args, out, err, show_progress, [] { return std::chrono::steady_clock::now(); });
}

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            bool show_progress, const Progress::Clock& clock) {
  ParseResult parsed = parse_command_line(args);
  if (!parsed.command) {
    err << "talveron-db: " << parsed.problem << '\n' << kUsage;
    return kWrongUsage;
  }
  Progress progress = show_progress ? Progress(err, clock) : Progress();
  try {
    const int status = run_command(*parsed.command, out, err, progress);
    // What the command wrote may still wait in the stream; a write that fails there, too, fails
    // the command.
    finish_output(out, "writing to standard output failed");
    return status;
  } catch (const ReaderGone&) {
    progress.erase();
    return kReaderGone;
  } catch (const ToolError& e) {
    progress.erase();
    err << "talveron-db: " << e.what() << '\n';
  } catch (const data::LayoutMismatch& e) {
    progress.erase();
    err << "talveron-db: the file's layout is not this program's: " << e.what() << '\n';
  } catch (const std::bad_alloc&) {
    // Caught here, once the stack has unwound: every file the command had open is closed and
    // every temporary file removed, and the memory it held is free again for the message.
    progress.erase();
    err << "talveron-db: out of memory while ";
    if (progress.label().empty()) {
      err << "starting\n";
    } else {
      err << progress.label() << '\n';
    }
  }
  return kFailed;
}

}  // namespace talveron::dbtool
