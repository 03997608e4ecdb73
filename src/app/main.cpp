// Talveron's entry point: the command line, then the terminal, the files in the current
// directory, the program. Every way out comes back through here, so the files are closed and the
// terminal restored before anything is printed or the process ends.

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/open_files.h"
#include "app/program_body.h"
#include "context/program_context.h"
#include "context/version.h"
#include "data/errors.h"
#include "data/fs/posix_file_system.h"
#include "data/printable_text.h"
#include "platform/platform.h"
#include "platform/terminal/terminal_platform.h"
#include "screen/screens.h"

namespace {

// Status 2 also covers a directory that cannot be entered. Status 1 is used below for terminal
// failures and for running out of memory.
constexpr int kStatusUsage = 2;
constexpr int kStatusLayoutMismatch = 3;
constexpr int kStatusInternalError = 70;

}  // namespace

int main(int argc, char** argv) {
  using namespace talveron;
  const app::ProgramOptions options =
      app::parse_program_options(std::vector<std::string>(argv + 1, argv + argc));
  switch (options.run) {
    case app::ProgramOptions::Run::kHelp:
      std::cout << app::program_usage();
      return 0;
    case app::ProgramOptions::Run::kVersion:
      std::cout << context::kVersionText << '\n';
      return 0;
    case app::ProgramOptions::Run::kRefused:
      std::cerr << "talveron: " << options.problem << '\n' << app::program_usage();
      return kStatusUsage;
    case app::ProgramOptions::Run::kProgram:
      break;
  }
  // Must come before the file system object is made on ".", so that the dot means DIR.
  if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) {
    std::cerr << "talveron: cannot start in '" << data::printable(options.directory)
              << "': " << std::strerror(errno) << '\n';
    return kStatusUsage;
  }

  // These outlive the try block, so a handler can record the outcome and the printing and exit
  // follow once. A normal return from the program body leaves them as they are, giving status 0.
  int status = 0;
  int signal_number = 0;
  std::string error;
  // The objects in this block are destroyed in reverse order, ctx first and terminal last. After
  // an exception that happens before the handler's body runs, so a handler may write to stderr.
  try {
    terminal::TerminalOptions look = terminal::options_from_environment();
    if (options.ascii) look.charset = terminal::Charset::kAscii;
    terminal::TerminalPlatform terminal(look);
    platform::Platform platform = terminal.platform();
    data::PosixFileSystem files(".");
    context::ProgramContext ctx(platform, files);
    app::program_body(ctx);
  } catch (const platform::ProgramExit& exit) {
    // The error string stays empty on this path, so the farewell is printed as it stands, without
    // the "talveron: " prefix added below.
    status = exit.status;
    signal_number = exit.signal;
    std::cerr << exit.farewell;
  } catch (const std::bad_alloc&) {
    // Anywhere but opening the files, which says what it was doing (open_files.h).
    error = "out of memory";
    status = app::kStatusOutOfMemory;
  } catch (const data::LayoutMismatch& mismatch) {
    error = mismatch.what();
    status = kStatusLayoutMismatch;
  } catch (const screen::ScreenError& failure) {
    error = std::string(failure.what()) + " (error " + std::to_string(failure.code()) + ")";
    status = kStatusInternalError;
  } catch (const terminal::TerminalError& failure) {
    error = failure.what();
    status = 1;
  } catch (const std::exception& failure) {
    // This handler has to stay last, since handlers are tried in order: std::bad_alloc is a
    // std::exception too, and would otherwise end with status 70 instead of 1.
    error = failure.what();
    status = kStatusInternalError;
  }
  if (!error.empty()) std::cerr << "talveron: " << error << '\n';
  if (signal_number != 0) {
    // Restoring the default action and raising the signal again lets the parent process see a
    // death by signal, not an ordinary exit; a shell reports signal 15 as 143. It waits until here
    // because such a death runs no destructors. The return below is reached only if the signal
    // does not end the process.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
  }
  return status;
}
