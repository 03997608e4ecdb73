// The tool's standard output: every byte written in order, a write that fails named with its
// reason by each command, and a reader that goes away stopping the command, which then ends
// quietly by SIGPIPE.
#include "tools/talveron-db/output_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>

#include "data/fs/posix_file_system.h"
#include "tests/tools/tool_fixture.h"
#include "tools/talveron-db/export.h"
#include "tools/talveron-db/file_columns.h"
#include "tools/talveron-db/find.h"
#include "tools/talveron-db/io_meter.h"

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

// A set of ZIP codes large enough that what export and find write of it fills a pipe many
// times over.
class ClosedOutput : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    std::ofstream csv(path("many.csv"), std::ios::binary);
    csv << "city,state,zip\n";
    for (int i = 0; i < 200'000; ++i) {
      csv << "City " << i % 5000 << ",TX," << 70000 + i % 9999 << "\n";
    }
    csv.close();
    ASSERT_EQ(run({"import", "zips", path("many.csv")}).status, 0);
  }
};

// The real program writing into a pipe whose reader reads a line and goes, as `| head -1` does,
// with SIGPIPE as a shell leaves it and ignored: each command ends by SIGPIPE, as a shell
// expects of a command before `| head`, and says nothing.
TEST_F(ClosedOutput, TheProgramEndsQuietlyBySigpipe) {
  for (const std::vector<std::string>& command : {std::vector<std::string>{"export", "zips"},
                                                  {"export", "zips", "--by", "city"},
                                                  {"export", "zips", "--format", "json"},
                                                  {"find", "zip", "7"}}) {
    for (bool ignored : {false, true}) {
      SCOPED_TRACE(command[0] + " " + command[1] + (ignored ? ", SIGPIPE ignored" : ""));
      int out_pipe[2];
      ASSERT_EQ(::pipe(out_pipe), 0);
      const int err_fd = ::open(path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(err_fd, 0);
      std::vector<std::string> args = {TALVERON_DB_PROGRAM, "-C", dir_};
      args.insert(args.end(), command.begin(), command.end());
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      const pid_t pid = ::fork();
      if (pid == 0) {
        std::signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
        if (::dup2(out_pipe[1], STDOUT_FILENO) < 0 || ::dup2(err_fd, STDERR_FILENO) < 0) {
          ::_exit(126);
        }
        ::close(out_pipe[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
      }
      ::close(out_pipe[1]);
      ::close(err_fd);
      std::string first_line;
      char c = 0;
      while (::read(out_pipe[0], &c, 1) == 1 && c != '\n') first_line += c;
      ::close(out_pipe[0]);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_FALSE(first_line.empty());
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE)
          << (WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status)) : "signal");
      EXPECT_EQ(read_file("err"), "");
    }
  }
}

// Export and find stop at the write that finds the reader gone, having read a small part of
// what the whole command reads, and tell the caller so (which then says nothing).
TEST_F(ClosedOutput, ExportAndFindStopWhereTheReaderWent) {
  struct sigaction ignore = {};
  struct sigaction before = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
  const FileColumns& zips = file_columns(Which::kZips);
  const struct {
    const char* name;
    std::function<void(IoMeter&, std::ostream&)> command;
  } cases[] = {
      {"export",
       [&](IoMeter& fs, std::ostream& out) {
         std::ostringstream err;
         Progress none;
         export_file(fs, zips, ExportOrder::kRecordNumber, OutputFormat::kCsv, out, err, none);
       }},
      {"export --by city",
       [&](IoMeter& fs, std::ostream& out) {
         std::ostringstream err;
         Progress none;
         export_file(fs, zips, ExportOrder::kCity, OutputFormat::kCsv, out, err, none);
       }},
      {"find zip 7",
       [&](IoMeter& fs, std::ostream& out) {
         std::ostringstream err;
         Progress none;
         find_records(fs, ExportOrder::kZip, "7", OutputFormat::kCsv, out, err, none);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data::PosixFileSystem disk(dir_);
    IoMeter fs(disk);
    std::ostringstream everything;
    c.command(fs, everything);
    const std::int64_t whole = fs.moved();
    int out_pipe[2];
    ASSERT_EQ(::pipe(out_pipe), 0);
    ::close(out_pipe[0]);   // the reader is gone before the first write
    fs.report_to(nullptr);  // counts from naught again
    {
      DescriptorBuffer buffer(out_pipe[1]);
      std::ostream out(&buffer);
      EXPECT_THROW(c.command(fs, out), ReaderGone);
    }
    ::close(out_pipe[1]);
    EXPECT_LT(fs.moved(), whole / 2) << "the command read on after the reader went";
  }
  ::sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
}  // namespace talveron::dbtool
