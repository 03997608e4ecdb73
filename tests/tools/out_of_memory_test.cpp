// talveron-db itself, run as a child process with little address space: running out of memory is
// an error like any other, and an import that runs out leaves the directory as it was; and the
// import's memory stays bounded however long a field or a row of the CSV file is.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "address_sanitizer.h"
#include "tests/tools/tool_fixture.h"

namespace talveron::dbtool {
namespace {

// Far above what the program needs to start and to import any file (about 36 MiB of address
// space, whatever the size of the file), far below what holding one field or row of kHuge
// bytes takes, however it is read.
constexpr rlim_t kAddressSpace = rlim_t{48} << 20;
constexpr std::size_t kHuge = std::size_t{64} << 20;

struct ChildResult {
  bool exited = false;  // false: killed by a signal (an abort)
  int status = -1;
  std::string err;
};

// Runs the built talveron-db with args under an address-space limit; stdout is discarded.
ChildResult run_limited(const std::vector<std::string>& args,
                        rlim_t address_space = kAddressSpace) {
  std::vector<std::string> command = {TALVERON_DB_PROGRAM};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int err_pipe[2];
  if (::pipe(err_pipe) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit limit{address_space, address_space};
    int null = ::open("/dev/null", O_WRONLY);
    if (::setrlimit(RLIMIT_AS, &limit) != 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0 ||
        ::dup2(err_pipe[1], STDERR_FILENO) < 0) {
      ::_exit(126);
    }
    ::close(err_pipe[0]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(err_pipe[1]);
  ChildResult result;
  char block[4096];
  for (;;) {
    ssize_t n = ::read(err_pipe[0], block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.err.append(block, static_cast<std::size_t>(n));
  }
  ::close(err_pipe[0]);
  int wait_status = 0;
  if (pid < 0 || ::waitpid(pid, &wait_status, 0) != pid) return result;
  result.exited = WIFEXITED(wait_status);
  result.status = result.exited ? WEXITSTATUS(wait_status) : WTERMSIG(wait_status);
  return result;
}

class OutOfMemory : public ToolTest {};

constexpr bool kSanitized = talveron::testing::kAddressSanitizer;

// A CSV file: before, then kHuge bytes of filler, then after.
void write_with_huge_row(const std::string& path, std::string_view before, std::string_view after,
                         char filler) {
  std::ofstream file(path, std::ios::binary);
  file << before;
  const std::string block(1 << 20, filler);
  for (std::size_t written = 0; written < kHuge; written += block.size()) file << block;
  file << after;
}

// What takes memory in proportion to a field or a row is refused at a bounded length, naming
// the line: a quoted field, an unquoted one, a row of nothing but commas; and blank lines are
// let go as they are read. Unmended, each of them runs out of the address space that an import
// of any number of short rows fits in.
TEST_F(OutOfMemory, AHugeFieldOrRowIsAnErrorLongBeforeItFillsTheMemory) {
  if (kSanitized) GTEST_SKIP() << "an address-space limit leaves no room for the sanitizer";
  const std::string rows = "city,state,zip\nAustin,TX,78701\nSandy,UT,84070\n";
  write_file("small.csv", rows);
  ASSERT_EQ(run({"import", "zips", path("small.csv")}).status, 0);
  const auto before = snapshot();
  struct Case {
    std::string before, after;
    char filler;
    std::string error;
  } cases[] = {
      {rows + "\"", "\",TX,78702\n", 'x',
       "line 4: field 1 is longer than 65536 bytes, more than any field is stored in (is a quote "
       "not closed?)"},
      {rows + "Austin,TX,", "\nSandy,UT,84070\n", '7',
       "line 4: field 3 is longer than 65536 bytes, more than any field is stored in (is a quote "
       "not closed?)"},
      {rows, "\n", ',',
       "line 4: the row is longer than 262144 bytes, more than any row of ZIP codes or states "
       "needs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    write_with_huge_row(path("big.csv"), c.before, c.after, c.filler);
    ChildResult failed = run_limited({"-C", dir_, "import", "zips", path("big.csv"), "--replace"});
    EXPECT_TRUE(failed.exited) << "killed by signal " << failed.status;
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "talveron-db: " + path("big.csv") + " " + c.error + "\n");
    std::remove(path("big.csv").c_str());
    EXPECT_EQ(snapshot(), before);
  }

  // Blank lines are no row at all: however many, they are read and let go.
  write_with_huge_row(path("blank.csv"), rows, "Ogden,UT,84201\n", '\n');
  ChildResult blank = run_limited({"-C", dir_, "import", "zips", path("blank.csv"), "--replace"});
  EXPECT_TRUE(blank.exited && blank.status == 0) << blank.status << ": " << blank.err;
  std::remove(path("blank.csv").c_str());
  EXPECT_EQ(run({"export", "zips"}).out,
            "city,state,zip\nAustin,TX,78701\nSandy,UT,84070\nOgden,UT,84201\n");
}

// The least address space, to a MiB, under which the command runs to its end: found by halving
// the range between one that is too small and kAddressSpace, which is enough.
rlim_t least_address_space(const std::vector<std::string>& args) {
  rlim_t too_small = 0, enough = kAddressSpace >> 20;
  while (enough - too_small > 1) {
    const rlim_t middle = (too_small + enough) / 2;
    ChildResult result = run_limited(args, middle << 20);
    (result.exited && result.status == 0 ? enough : too_small) = middle;
  }
  return enough << 20;
}

// Just under the address space an import needs, it runs out on the way (reading the rows or
// building the keys), says so, and leaves the directory as it was. The import's memory does not
// grow with the file, so the limit is found by trying rather than by a larger file.
TEST_F(OutOfMemory, ImportStopsWithAMessageAndLeavesTheDirectoryAsItWas) {
  if (kSanitized) GTEST_SKIP() << "an address-space limit leaves no room for the sanitizer";
  {
    std::ofstream many(path("many.csv"), std::ios::binary);
    many << "city,state,zip\n";
    for (int n = 0; n < 100'000; ++n) many << "City " << n << ",TX," << 10000 + n % 90000 << "\n";
  }
  const std::vector<std::string> import = {"-C",       dir_, "import", "zips", path("many.csv"),
                                           "--replace"};
  const rlim_t needed = least_address_space(import);
  ASSERT_LT(needed, kAddressSpace)
      << "the import does not fit in " << (kAddressSpace >> 20) << " MiB";
  write_file("small.csv", "city,state,zip\nAustin,TX,78701\nSandy,UT,84070\n");
  ASSERT_EQ(run({"import", "zips", path("small.csv"), "--replace"}).status, 0);
  const auto before = snapshot();

  ChildResult failed = run_limited(import, needed - (rlim_t{1} << 20));
  EXPECT_TRUE(failed.exited) << "killed by signal " << failed.status;
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(failed.err.starts_with("talveron-db: out of memory while ")) << failed.err;
  EXPECT_EQ(failed.err.find('\n'), failed.err.size() - 1) << failed.err;
  for (const auto& [name, bytes] : snapshot())
    EXPECT_FALSE(name.ends_with(".tmp")) << name << " is left";
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace talveron::dbtool
