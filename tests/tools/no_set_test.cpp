// Commands in a directory that holds no set, or only the other one: they say the file is missing
// and leave the directory as it was, without a lock file of a set that is not there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/tool_fixture.h"

namespace talveron::dbtool {
namespace {

class NoSet : public ToolTest {};

// Every command that reads or mends a set that is not there.
const std::vector<std::vector<std::string>> kCommands = {
    {"check"},
    {"find", "city", "a"},
    {"find", "zip", "", "--format", "json"},
    {"export", "zips"},
    {"export", "zips", "--by", "city", "--format", "json"},
    {"export", "states"},
    {"rebuild"},
};

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

TEST_F(NoSet, ReadingOrRebuildingLeavesTheDirectoryAsItWas) {
  write_file("notes.txt", "mine\n");  // a directory that holds something else
  for (bool with_states : {false, true}) {
    if (with_states) {
      write_file("states.csv", "abb,name\nTX,Texas\n");
      ASSERT_EQ(run({"import", "states", path("states.csv")}).status, 0);
    }
    for (const std::vector<std::string>& command : kCommands) {
      if (with_states && command.back() == "states") continue;
      SCOPED_TRACE(joined(command) + (with_states ? ", with STATES.DAT" : ", in no set"));
      const auto before = snapshot();
      RunResult r = run(command);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("the file is missing"), std::string::npos) << r.err;
      EXPECT_TRUE(snapshot() == before) << "a file changed";
    }
  }
}

// An import makes the lock file of its own set only: import zips reads STATES.DAT, when there is
// one, to check the states, and makes no STATES.LOCK where there is none.
TEST_F(NoSet, AnImportMakesTheLockFileOfItsOwnSetOnly) {
  write_file("zips.csv", "city,state,zip\nAustin,TX,78701\n");
  ASSERT_EQ(run({"import", "zips", path("zips.csv")}).status, 0);
  const auto files = snapshot();
  EXPECT_EQ(files.count("TALVERON.LOCK"), 1u);
  EXPECT_EQ(files.count("STATES.LOCK"), 0u);
}

}  // namespace
}  // namespace talveron::dbtool
