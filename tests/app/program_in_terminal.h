#pragma once
// The program in a real terminal: a fixture with a private directory for the data files, the
// tool to fill it, and the program started there in tmux.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tmux_session.h"

namespace talveron::app::testing {

class ProgramInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::tmux_available()) {
      if (std::getenv("TALVERON_SKIP_TMUX")) GTEST_SKIP() << "tmux is not installed";
      FAIL() << "tmux is not installed (set TALVERON_SKIP_TMUX=1 to skip the terminal tests)";
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "talveron-app-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    tmux_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // The bundled data, imported with the tool as `make run` does.
  void import_bundled_data() {
    import_data(std::string(TALVERON_SOURCE_DIR) + "/sample/zipcodes.csv");
  }

  // ZIP codes from a CSV file with the bundled states, imported with the tool.
  void import_data(const std::string& zips_csv) {
    const std::string tool = e2e::build_program("talveron-db");
    const std::string states = std::string(TALVERON_SOURCE_DIR) + "/sample/states.csv";
    for (const auto& [which, file] : {std::pair{"zips", zips_csv}, {"states", states}}) {
      const std::string command = "'" + tool + "' -C '" + dir_.string() + "' import " + which +
                                  " '" + file + "' 2>/dev/null >/dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
  }

  void start(std::vector<std::pair<std::string, std::string>> environment = {}, int rows = 25,
             int cols = 80, std::vector<std::string> arguments = {}) {
    std::vector<std::string> command = {e2e::build_program("talveron")};
    command.insert(command.end(), arguments.begin(), arguments.end());
    tmux_ =
        std::make_unique<e2e::TmuxSession>(e2e::TmuxOptions{.command = std::move(command),
                                                            .working_directory = dir_.string(),
                                                            .environment = std::move(environment),
                                                            .rows = rows,
                                                            .cols = cols});
  }

  // What talveron-db prints for these arguments (run in the test's directory), and its exit
  // status where asked. Its standard error comes with the output, or into err where asked.
  std::string tool_output(const std::string& arguments, int* status = nullptr,
                          std::string* err = nullptr) {
    const std::string err_path = dir_.string() + ".err";
    // Built by appending: g++ 12 warns falsely on long chains of + in release builds.
    std::string command = "'";
    command.append(e2e::build_program("talveron-db")).append("' -C '").append(dir_.string());
    command.append("' ").append(arguments);
    command.append(err != nullptr ? " 2>'" + err_path + "'" : " 2>&1");
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, got);
    const int ended = pclose(pipe);
    if (status != nullptr) *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
    if (err != nullptr) {
      std::ifstream in(err_path, std::ios::binary);
      err->assign(std::istreambuf_iterator<char>(in), {});
      std::filesystem::remove(err_path);
    }
    return out;
  }

  std::filesystem::path dir_;
  std::unique_ptr<e2e::TmuxSession> tmux_;
};

}  // namespace talveron::app::testing
