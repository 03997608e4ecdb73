// talveron-db: see cli.h.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "tools/talveron-db/cli.h"
#include "tools/talveron-db/output_stream.h"

namespace {

// Ends the program as SIGPIPE ends one by default, whatever this process was given.
[[noreturn]] void end_by_sigpipe() {
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipe_signal, nullptr);
  std::raise(SIGPIPE);
  _exit(128 + SIGPIPE);
}

}  // namespace

int main(int argc, char** argv) {
  // Standard output's reader going away (`| head`) is a failed write that the command stops at
  // (output_stream.h) rather than a signal that ends the program wherever it is, its scratch
  // files left behind. Once the command has stopped, the program ends by SIGPIPE all the same:
  // quietly, and with the status a shell expects of a command before `| head`.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  talveron::dbtool::DescriptorBuffer standard_output(STDOUT_FILENO);
  std::ostream out(&standard_output);
  const int status = talveron::dbtool::run_cli(args, out, std::cerr, ::isatty(STDERR_FILENO) == 1);
  if (standard_output.failure() == EPIPE) end_by_sigpipe();
  return status;
}
