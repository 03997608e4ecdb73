// The tool's standard output: every byte written in order, and a write that fails named with
// its reason by each command.
#include "tools/talveron-db/output_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "tests/tools/tool_fixture.h"

namespace talveron::dbtool {
namespace {

class StandardOutput : public ToolTest {};

// Pieces of every size, smaller and larger than the buffer, come out whole and in order.
TEST_F(StandardOutput, WritesEveryPieceInOrder) {
  std::string expected;
  {
    const int fd = ::open(path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    DescriptorBuffer buffer(fd);
    std::ostream out(&buffer);
    for (std::size_t size : {1, 1000, 65535, 3, 200000, 65536, 7, 1 << 20}) {
      const std::string piece(size, static_cast<char>('a' + size % 26));
      out << piece << '\n';
      expected += piece + '\n';
    }
    out.flush();
    EXPECT_TRUE(out);
    EXPECT_EQ(write_failure_text(out), "");
    ::close(fd);
  }
  EXPECT_TRUE(read_file("out") == expected);
}

// The real program with its standard output on a full device: each command fails with status
// 1 and names the reason, whether the write fails while the command runs (a large export) or
// when what it printed goes out at the end.
TEST_F(StandardOutput, AFailedWriteNamesItsReason) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  std::string rows = "city,state,zip\n";
  for (int i = 0; i < 5000; ++i) rows += "Austin,TX," + std::to_string(70000 + i) + "\n";
  write_file("zips.csv", rows);
  write_file("states.csv", "abb,name\nTX,Texas\n");
  ASSERT_EQ(run({"import", "zips", path("zips.csv")}).status, 0);
  ASSERT_EQ(run({"import", "states", path("states.csv")}).status, 0);
  const struct {
    std::string command;
    std::string error;
  } cases[] = {
      {"export zips", "writing the export failed: No space left on device"},
      {"export zips --by city", "writing the export failed: No space left on device"},
      {"find zip 7", "writing the records found failed: No space left on device"},
      {"check", "writing to standard output failed: No space left on device"},
      {"--help", "writing to standard output failed: No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string shell = std::string("'") + TALVERON_DB_PROGRAM + "' -C '" + dir_ + "' " +
                              c.command + " >/dev/full 2>'" + path("err") + "'";
    const int status = std::system(shell.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(read_file("err"), "talveron-db: " + c.error + "\n");
  }
}

}  // namespace
}  // namespace talveron::dbtool
