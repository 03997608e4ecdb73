/*
 * Gives each test its own temporary directory, runs the command line against it with both output
 * streams captured, and removes it afterwards. The helpers work on the files directly inside that
 * directory, so SetUp must have set dir_ first.
 */
#include "tests/tools/tool_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/talveron-db/cli.h"

namespace talveron::dbtool {

void ToolTest::SetUp() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/talveron-db-test-XXXXXX";
  // Replaces the six X's in place, so pattern holds the real name only after this call.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
}

void ToolTest::TearDown() { std::filesystem::remove_all(dir_); }

RunResult ToolTest::run(std::vector<std::string> args) {
  args.insert(args.begin(), {"-C", dir_});
  std::ostringstream out, err;
  int status = run_cli(args, out, err);
  return {status, out.str(), err.str()};
}

void ToolTest::write_file(const std::string& name, const std::string& bytes) const {
  // The temporary stream closes at the end of the statement, so a following run reads the complete
  // file.
  std::ofstream(path(name), std::ios::binary | std::ios::trunc) << bytes;
}

std::string ToolTest::read_file(const std::string& name) const {
  std::ifstream in(path(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::map<std::string, std::string> ToolTest::snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    std::string name = entry.path().filename();
    files[name] = read_file(name);
  }
  return files;
}

std::vector<std::string> ToolTest::key_files(const std::string& data_file) const {
  // Matching is by prefix and case-sensitive: for STATES.DAT the stem is STATES, which passes over
  // states.csv.
  std::string stem = data_file.substr(0, data_file.find('.'));
  std::vector<std::string> names;
  for (const auto& [name, bytes] : snapshot()) {
    if (name != data_file && name.starts_with(stem) && !name.ends_with(".LOCK")) {
      names.push_back(name);
    }
  }
  return names;
}

}  // namespace talveron::dbtool
