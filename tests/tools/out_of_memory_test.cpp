// talveron-db itself, run as a child process with little address space: running out of memory is
// an error like any other, and an import that runs out leaves the directory as it was.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "tests/tools/tool_fixture.h"

namespace talveron::dbtool {
namespace {

// Far above what the program needs to start and to import a few short rows (about 6 MiB of
// address space at start), far below what holding one field of kHugeField bytes takes, however
// it is read.
constexpr rlim_t kAddressSpace = rlim_t{48} << 20;
constexpr std::size_t kHugeField = std::size_t{64} << 20;

struct ChildResult {
  bool exited = false;  // false: killed by a signal (an abort)
  int status = -1;
  std::string err;
};

// Runs the built talveron-db with args under the address-space limit; stdout is discarded.
ChildResult run_limited(const std::vector<std::string>& args) {
  std::vector<std::string> command = {TALVERON_DB_PROGRAM};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int err_pipe[2];
  if (::pipe(err_pipe) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit limit{kAddressSpace, kAddressSpace};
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

// A tool built with AddressSanitizer reserves terabytes of address space for its shadow memory
// at start: under the limit it cannot even start.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST_F(OutOfMemory, ImportStopsWithAMessageAndLeavesTheDirectoryAsItWas) {
  if (kSanitized) GTEST_SKIP() << "an address-space limit leaves no room for the sanitizer";
  const std::string rows = "city,state,zip\nAustin,TX,78701\nSandy,UT,84070\n";
  write_file("small.csv", rows);
  ASSERT_EQ(run({"import", "zips", path("small.csv")}).status, 0);
  // The limit leaves room for an ordinary import.
  ChildResult ordinary =
      run_limited({"-C", dir_, "import", "zips", path("small.csv"), "--replace"});
  ASSERT_TRUE(ordinary.exited && ordinary.status == 0) << ordinary.status << ": " << ordinary.err;
  const auto before = snapshot();

  {
    std::ofstream big(path("big.csv"), std::ios::binary);
    big << rows << "\"";
    const std::string block(1 << 20, 'x');
    for (std::size_t written = 0; written < kHugeField; written += block.size()) big << block;
    big << "\",TX,78702\n";
  }
  ChildResult failed = run_limited({"-C", dir_, "import", "zips", path("big.csv"), "--replace"});
  EXPECT_TRUE(failed.exited) << "killed by signal " << failed.status;
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "talveron-db: out of memory while importing " + path("big.csv") + "\n");

  std::remove(path("big.csv").c_str());
  auto after = snapshot();
  for (const auto& [name, bytes] : after)
    EXPECT_FALSE(name.ends_with(".tmp")) << name << " is left";
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace talveron::dbtool
