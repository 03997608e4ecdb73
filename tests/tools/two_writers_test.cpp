// Two talveron-db processes on one directory at once, started at several delays: each one
// either does its whole work or is refused before it changes anything, and the directory always
// ends as one complete, consistent set.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "tests/tools/tool_fixture.h"

extern char** environ;

namespace talveron::dbtool {
namespace {

constexpr int kBigRows = 100000;
constexpr int kSmallRows = 10;
const char* const kInUse = "in use by another process";

struct Child {
  pid_t pid = -1;
  std::string out_path, err_path;
};

// Starts the built talveron-db with args, its output in files beside the test directory.
Child start(const std::string& dir, const std::string& tag, const std::vector<std::string>& args) {
  Child child{-1, dir + "." + tag + ".out", dir + "." + tag + ".err"};
  std::vector<std::string> command = {TALVERON_DB_PROGRAM, "-C", dir};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, child.out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, child.err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

RunResult finish(const Child& child) {
  int status = -1;
  ::waitpid(child.pid, &status, 0);
  RunResult result{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                   slurp(child.out_path), slurp(child.err_path)};
  std::remove(child.out_path.c_str());
  std::remove(child.err_path.c_str());
  return result;
}

std::string rows(int count, const std::string& city) {
  std::string text = "city,state,zip\n";
  for (int i = 0; i < count; ++i) {
    text += city + std::to_string(i % 977) + ",TX," + std::to_string(10000 + i % 89999) + "\n";
  }
  return text;
}

// The second process, started `delay` after the first: what it runs.
struct Race {
  std::string name;
  std::vector<std::string> first, second;
};

class TwoWriters : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    write_file("big.csv", rows(kBigRows, "BIG"));
    write_file("small.csv", rows(kSmallRows, "SMALL"));
    write_file("states.csv", "abb,name\nTX,TEXAS\n");
    ASSERT_EQ(run({"import", "states", path("states.csv")}).status, 0);
    ASSERT_EQ(run({"import", "zips", path("small.csv")}).status, 0);
  }

  // Each side either succeeded or was refused as busy; never anything else.
  static void expect_done_or_refused(const RunResult& r, const std::string& side) {
    if (r.status == 0) return;
    EXPECT_EQ(r.status, 1) << side << ": " << r.err;
    EXPECT_NE(r.err.find(kInUse), std::string::npos) << side << ": " << r.err;
  }

  // The directory holds one whole consistent set with one of the record counts, and nothing
  // left over unless a writer was killed (then the next writer clears it).
  void expect_one_whole_set(const std::vector<int>& counts, bool after_a_kill = false) {
    RunResult exported = run({"export", "zips"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    int lines = 0;
    for (char c : exported.out) lines += c == '\n';
    EXPECT_NE(std::find(counts.begin(), counts.end(), lines - 1), counts.end()) << lines - 1;
    RunResult by_city = run({"export", "zips", "--by", "city"});
    EXPECT_EQ(by_city.status, 0) << by_city.err;
    EXPECT_EQ(by_city.out.size(), exported.out.size());
    for (const auto& [name, bytes] : snapshot()) {
      EXPECT_FALSE(name.ends_with(".COMMIT")) << "an unfinished commit after a reader";
      EXPECT_TRUE(after_a_kill || !name.ends_with(".tmp")) << name << " is left";
    }
  }
};

TEST_F(TwoWriters, EachWorksWhollyOrIsRefused) {
  const std::vector<Race> races = {
      {"import, import",
       {"import", "zips", path("big.csv"), "--replace"},
       {"import", "zips", path("small.csv"), "--replace"}},
      {"import, rebuild", {"import", "zips", path("big.csv"), "--replace"}, {"rebuild"}},
      {"rebuild, import", {"rebuild"}, {"import", "zips", path("big.csv"), "--replace"}},
      {"import, export", {"import", "zips", path("big.csv"), "--replace"}, {"export", "zips"}},
  };
  for (const Race& race : races) {
    for (int delay_ms : {0, 5, 40, 150}) {
      SCOPED_TRACE(race.name + ", " + std::to_string(delay_ms) + " ms apart");
      ASSERT_EQ(run({"import", "zips", path("small.csv"), "--replace"}).status, 0);
      Child first = start(dir_, "first", race.first);
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      Child second = start(dir_, "second", race.second);
      RunResult a = finish(first), b = finish(second);
      expect_done_or_refused(a, "first");
      expect_done_or_refused(b, "second");
      EXPECT_TRUE(a.status == 0 || b.status == 0) << "both refused";
      if (race.second.front() == "export" && b.status == 0) {
        int lines = 0;
        for (char c : b.out) lines += c == '\n';
        EXPECT_TRUE(lines - 1 == kSmallRows || lines - 1 == kBigRows) << "a half-written set";
      }
      expect_one_whole_set({kSmallRows, kBigRows});
    }
  }
}

// An import or a rebuild killed at any moment: the next command finds exactly the old set or
// exactly the new one, needing no rebuild, and the next writer clears what the killed one left.
TEST_F(TwoWriters, AKilledWriterLeavesTheOldSetOrTheNew) {
  const std::vector<std::vector<std::string>> writers = {
      {"import", "zips", path("big.csv"), "--replace"}, {"rebuild"}};
  for (const std::vector<std::string>& writer : writers) {
    for (int delay_ms : {1, 20, 60, 120, 250}) {
      SCOPED_TRACE(writer.front() + " killed after " + std::to_string(delay_ms) + " ms");
      ASSERT_EQ(run({"import", "zips", path("small.csv"), "--replace"}).status, 0);
      if (writer.front() == "rebuild") {
        ASSERT_EQ(run({"import", "zips", path("big.csv"), "--replace"}).status, 0);
      }
      Child child = start(dir_, "killed", writer);
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      ::kill(child.pid, SIGKILL);
      finish(child);
      RunResult checked = run({"check"});
      EXPECT_EQ(checked.status, 0) << checked.err;
      expect_one_whole_set({kSmallRows, kBigRows}, true);
      ASSERT_EQ(run({"rebuild"}).status, 0);  // a writer: leftovers go
      for (const auto& [name, bytes] : snapshot()) {
        EXPECT_FALSE(name.ends_with(".tmp")) << name << " is left after the next writer";
      }
    }
  }
}

}  // namespace
}  // namespace talveron::dbtool
