#pragma once
// A fresh directory for each test, and talveron-db run in-process against it.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace talveron::dbtool {

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // talveron-db -C <the directory> args...
  RunResult run(std::vector<std::string> args);
  // A file in the directory (for CSV input and for damaging files).
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write_file(const std::string& name, const std::string& bytes) const;
  std::string read_file(const std::string& name) const;
  // Every file of the directory with its bytes.
  std::map<std::string, std::string> snapshot() const;
  // The files of the data file's set other than itself and its lock file: the key files.
  std::vector<std::string> key_files(const std::string& data_file) const;

  std::string dir_;
};

}  // namespace talveron::dbtool
