// talveron-db: see cli.h.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/talveron-db/cli.h"
#include "tools/talveron-db/output_stream.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  talveron::dbtool::DescriptorBuffer standard_output(STDOUT_FILENO);
  std::ostream out(&standard_output);
  return talveron::dbtool::run_cli(args, out, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
