// Talveron's entry point: the terminal, the files in the current directory, the program.
// Every way out comes back through here, so the files are closed and the terminal restored
// before anything is printed or the process ends.

#include <csignal>
#include <exception>
#include <iostream>
#include <string>

#include "app/program_body.h"
#include "app/program_context.h"
#include "data/errors.h"
#include "data/posix_file_system.h"
#include "platform/platform.h"
#include "platform/terminal/terminal_platform.h"
#include "screen/screens.h"

namespace {

constexpr int kStatusLayoutMismatch = 3;
constexpr int kStatusInternalError = 70;

}  // namespace

int main() {
  using namespace talveron;
  int status = 0;
  int signal_number = 0;
  std::string error;
  try {
    terminal::TerminalPlatform terminal;
    platform::Platform platform = terminal.platform();
    data::PosixFileSystem files(".");
    app::ProgramContext ctx(platform, files);
    app::program_body(ctx);
  } catch (const platform::ProgramExit& exit) {
    status = exit.status;
    signal_number = exit.signal;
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
    error = failure.what();
    status = kStatusInternalError;
  }
  if (!error.empty()) std::cerr << "talveron: " << error << '\n';
  if (signal_number != 0) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
  }
  return status;
}
