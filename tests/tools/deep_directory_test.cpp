// talveron-db in a directory whose path is near the system's limit (4,096 bytes with its
// terminating zero): the path of a temporary in it, joined from the directory and the name, would
// be longer than that, yet every command works as anywhere, through the directory's descriptor.

#include <filesystem>
#include <string>

#include "tests/tools/tool_fixture.h"

namespace talveron::dbtool {
namespace {

constexpr std::size_t kPathLength = 4059;

class DeepDirectory : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    root_ = dir_;
    std::filesystem::path deep = root_;
    while (deep.string().size() + 201 < kPathLength) deep /= std::string(200, 'd');
    deep /= std::string(kPathLength - deep.string().size() - 1, 'e');
    std::filesystem::create_directories(deep);
    dir_ = deep.string();
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string root_;
};

TEST_F(DeepDirectory, ImportRebuildRepairAndCheckWorkAsAnywhere) {
  ASSERT_EQ(dir_.size(), kPathLength);
  const std::string zips = "city,state,zip\nAlbany,NY,12201\nBoise,ID,83701\nCamden,NJ,08101\n";
  write_file("zips.csv", zips);
  write_file("states.csv", "abb,name\nID,IDAHO\nNJ,NEW JERSEY\nNY,NEW YORK\n");
  const std::vector<std::vector<std::string>> commands = {
      {"import", "states", path("states.csv")},
      {"import", "zips", path("zips.csv")},
      {"import", "zips", path("zips.csv"), "--replace"},
      {"rebuild"},
      {"repair"},
      {"check"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front() + (command.size() > 1 ? " " + command[1] : ""));
    const RunResult result = run(command);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
  }
  EXPECT_EQ(run({"export", "zips", "--by", "city"}).out, zips);
  for (const auto& [name, bytes] : snapshot()) {
    EXPECT_FALSE(name.ends_with(".tmp")) << name << " is left";
  }
}

}  // namespace
}  // namespace talveron::dbtool
