// The program's command line: what each form asks for, and what is refused. The program itself
// is run for each form too: --help and --version print and end, a refused line prints the usage
// on stderr with status 2, and neither writes a byte to the terminal.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "tmux_session.h"

namespace talveron::app {
namespace {

using Wanted = ProgramOptions::Run;

TEST(ProgramOptions, EachFormAndEachRefusal) {
  struct Case {
    std::vector<std::string> args;
    Wanted run;
    std::string directory;
    std::string problem;
    bool ascii = false;
  };
  const Case cases[] = {
      {{}, Wanted::kProgram, "", ""},
      {{"-C", "/srv/zips"}, Wanted::kProgram, "/srv/zips", ""},
      {{"-C/srv/zips"}, Wanted::kProgram, "/srv/zips", ""},
      {{"--help"}, Wanted::kHelp, "", ""},
      {{"-h"}, Wanted::kHelp, "", ""},
      {{"-C", "d", "--version"}, Wanted::kVersion, "d", ""},
      {{"--ascii"}, Wanted::kProgram, "", "", true},
      {{"--ascii", "-C", "d", "--ascii"}, Wanted::kProgram, "d", "", true},
      {{"-C"}, Wanted::kRefused, "", "-C needs a directory"},
      {{"-C", ""}, Wanted::kRefused, "", "-C needs a directory"},
      {{"-C", "a", "-C", "b"}, Wanted::kRefused, "a", "-C given twice"},
      {{"--bogus"}, Wanted::kRefused, "", "unexpected '--bogus'"},
      {{"TALVERON.DAT"}, Wanted::kRefused, "", "unexpected 'TALVERON.DAT'"},
      {{"\x1b[2J"}, Wanted::kRefused, "", "unexpected '\\e[2J'"},  // echoed, not obeyed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ProgramOptions options = parse_program_options(c.args);
    EXPECT_EQ(options.run, c.run);
    EXPECT_EQ(options.directory, c.directory);
    EXPECT_EQ(options.problem, c.problem);
    EXPECT_EQ(options.ascii, c.ascii);
  }
}

struct Printed {
  std::string out;  // stdout and stderr, each marked
  int status = -1;
};

// The program run with stdin, stdout and stderr that are no terminal: touching the terminal
// would fail, and any escape sequence would show in the output.
Printed run_program(const std::string& arguments) {
  // Built by appending: g++ 12 warns falsely on long chains of + in release builds.
  std::string command = "'";
  command.append(e2e::build_program("talveron")).append("' ").append(arguments);
  command.append(
      " </dev/null 2>/tmp/talveron-cli-stderr.$$; echo \"status=$?\"; echo stderr:; "
      "cat /tmp/talveron-cli-stderr.$$; rm -f /tmp/talveron-cli-stderr.$$");
  Printed printed;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return printed;
  std::array<char, 4096> buffer{};
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    printed.out.append(buffer.data(), got);
  }
  pclose(pipe);
  const std::size_t at = printed.out.find("status=");
  if (at != std::string::npos) printed.status = std::stoi(printed.out.substr(at + 7));
  return printed;
}

TEST(ProgramOptions, HelpVersionAndRefusalsNeverTouchTheTerminal) {
  const Printed help = run_program("--help");
  EXPECT_EQ(help.out, program_usage() + "status=0\nstderr:\n");
  const Printed version = run_program("--version");
  EXPECT_EQ(version.out, "Talveron 0.1\nstatus=0\nstderr:\n");
  const Printed refused = run_program("--bogus");
  EXPECT_EQ(refused.out, "status=2\nstderr:\ntalveron: unexpected '--bogus'\n" + program_usage());
  const Printed nowhere = run_program("-C /nonexistent/talveron");
  EXPECT_EQ(nowhere.out,
            "status=2\nstderr:\ntalveron: cannot start in '/nonexistent/talveron': No such file or "
            "directory\n");
  const Printed retitled = run_program("-C $(printf '\\033]0;pwned\\007')");
  EXPECT_EQ(retitled.out,
            "status=2\nstderr:\ntalveron: cannot start in '\\e]0;pwned\\x07': No such file or "
            "directory\n");
}

}  // namespace
}  // namespace talveron::app
