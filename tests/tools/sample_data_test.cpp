// The bundled data reads as talveron-db imports it, and the states name exactly the ZIP data's
// abbreviations.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tools/talveron-db/file_columns.h"
#include "tools/talveron-db/import.h"

namespace talveron::dbtool {
namespace {

const std::filesystem::path kSample = std::filesystem::path(__FILE__).parent_path() / "../../sample";

RecordSet read_sample(const std::string& name, Which which, std::string& warnings) {
  std::ifstream in(kSample / name, std::ios::binary);
  std::ostringstream text, warned;
  text << in.rdbuf();
  Progress no_progress;
  RecordSet records = read_records(text.str(), name, file_columns(which), warned, no_progress);
  warnings = warned.str();
  return records;
}

TEST(SampleData, StatesCoverTheZipDataExactlyInOrder) {
  std::string warnings;
  RecordSet zips = read_sample("zipcodes.csv", Which::kZips, warnings);
  EXPECT_EQ(zips.count, 42555);
  std::set<std::string> used;
  for (std::int64_t i = 0; i < zips.count; ++i) used.insert(zips.bytes.substr(static_cast<std::size_t>(i) * 27 + 20, 2));

  RecordSet states = read_sample("states.csv", Which::kStates, warnings);
  EXPECT_EQ(warnings, "") << "a state name longer than 21 characters";
  std::vector<std::string> named;
  for (std::int64_t i = 0; i < states.count; ++i) named.push_back(states.bytes.substr(static_cast<std::size_t>(i) * 23, 2));
  EXPECT_EQ(std::set<std::string>(named.begin(), named.end()), used);
  EXPECT_TRUE(std::is_sorted(named.begin(), named.end()));
  EXPECT_EQ(named.size(), 62u);
}

}  // namespace
}  // namespace talveron::dbtool
