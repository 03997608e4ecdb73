// The include direction check on fixture trees: "against" holds one file per folder with lines
// that break the direction next to lines that keep it, "along" only lines that keep it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct CheckRun {
  int status = -1;
  std::string output;  // stdout and stderr
};

CheckRun run_check(const std::string& root) {
  const std::string command =
      std::string("bash '") + TALVERON_INCLUDE_CHECK + "' '" + root + "' 2>&1";
  CheckRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 512> buffer{};
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    run.output.append(buffer.data(), got);
  }
  const int wait_status = pclose(pipe);
  if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  return run;
}

struct CheckCase {
  const char* name;
  const char* tree;  // under the fixture folder
  int status;
  const char* output;
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class IncludeCheck : public ::testing::TestWithParam<CheckCase> {};

// Every breaking line is reported once, in file and line order; no line that keeps the
// direction is (same-folder names, system headers, the platform interface from the screen,
// anything of src from the program, the tests and the benchmarks, the folders below a tool).
const CheckCase kCases[] = {
    {"Against", "against", 1,
     "src/app/main.cpp:5: #include \"tests/app/program_run.h\": app includes only the folders "
     "of src\n"
     "src/browse/engine.cpp:4: #include \"app/main_menu.h\": browse includes only browse, "
     "update, context, data, screen and the platform interface\n"
     "src/browse/engine.cpp:6: #include \"platform/terminal/terminal_platform.h\": browse "
     "includes only browse, update, context, data, screen and the platform interface\n"
     "src/context/stop_window.cpp:4: #include \"browse/engine.h\": context includes only "
     "context, data, screen and the platform interface\n"
     "src/data/record.cpp:6: #include \"../screen/picture.h\": include paths start at src/ or "
     "at the root, without ..\n"
     "src/data/record.cpp:7: #include \"platform/platform.h\": data includes only data\n"
     "src/data/record.cpp:8: #include \"screen/text.h\": data includes only data\n"
     "src/platform/terminal/key_mapping.cpp:5: #  include \"screen/key_codes.h\": platform "
     "includes only platform\n"
     "src/screen/drawing.cpp:4: #include <platform/scripted/scripted_platform.h>: screen "
     "includes only screen and the platform interface\n"
     "src/screen/drawing.cpp:7: #include \"app/program_context.h\": screen includes only "
     "screen and the platform interface\n"
     "src/screen/drawing.cpp:8: #include \"data/keyed_file.h\": screen includes only screen "
     "and the platform interface\n"
     "src/screen/drawing.cpp:12: #include \"platform/terminal/screen_writer.h\": screen "
     "includes only screen and the platform interface\n"
     "tests/app/startup_test.cpp:2: #include \"../../src/app/open_files.h\": include paths "
     "start at src/ or at the root, without ..\n"
     "tools/talveron-db/cli.cpp:4: #include \"screen/screens.h\": tools/talveron-db includes "
     "only tools/talveron-db, data, context and the platform interface\n"},
    {"Along", "along", 0, ""},
    {"NoSrcFolder", "", 2, "check-includes: no src folder in " TALVERON_INCLUDE_FIXTURES "/\n"},
};

TEST_P(IncludeCheck, ReportsEveryLineAgainstTheDirection) {
  const CheckCase& c = GetParam();
  const CheckRun run = run_check(std::string(TALVERON_INCLUDE_FIXTURES) + "/" + c.tree);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.output, c.output);
}

INSTANTIATE_TEST_SUITE_P(Trees, IncludeCheck, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CheckCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
