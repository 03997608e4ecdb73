#include "tools/talveron-db/progress.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/tools/tool_fixture.h"
#include "tools/talveron-db/cli.h"

namespace talveron::dbtool {
namespace {

using namespace std::chrono_literals;

// The bar stays away for the first half second, then shows the step and how far it is, and
// leaves nothing behind.
TEST(Progress, ShowsOnlyAfterHalfASecondAndErasesItself) {
  std::ostringstream terminal;
  auto now = std::chrono::steady_clock::time_point{};
  {
    Progress progress(terminal, [&] { return now; });
    progress.step("reading z.csv", 100);
    for (int i = 0; i < 10000; ++i) progress.update(10);
    EXPECT_EQ(terminal.str(), "");

    now += 400ms;
    for (int i = 0; i < 5000; ++i) progress.update(10);
    EXPECT_EQ(terminal.str(), "");

    now += 1100ms;
    for (int i = 0; i < 5000; ++i) progress.update(50);
    EXPECT_NE(terminal.str().find("\rreading z.csv [##########..........] 50%, 2 s left\x1b[K"),
              std::string::npos)
        << terminal.str();
  }
  EXPECT_TRUE(terminal.str().ends_with("\r\x1b[K"));
}

// A bar that never showed leaves nothing to erase: output that follows it is not cut.
TEST(Progress, QuickWorkWritesNothingAtAll) {
  std::ostringstream terminal;
  auto now = std::chrono::steady_clock::time_point{};
  {
    Progress progress(terminal, [&] { return now; });
    progress.step("reading z.csv", 100);
    for (int i = 0; i < 10000; ++i) progress.update(i % 100);
    now += 400ms;
    progress.step("writing keys");
    for (int i = 0; i < 10000; ++i) progress.update(i);
    progress.erase();
  }
  EXPECT_EQ(terminal.str(), "");
}

// The time left is the step's pace so far applied to what remains, shown once the step has run
// half a second and done 1% of its work.
TEST(Progress, TextShowsThePercentageAndTheTimeLeft) {
  struct Case {
    std::chrono::milliseconds in_step;
    std::int64_t done;  // of 1000
    std::string text;
  } cases[] = {
      {600ms, 250, "\rwork [#####...............] 25%, 2 s left\x1b[K"},
      {10s, 500, "\rwork [##########..........] 50%, 10 s left\x1b[K"},
      {30s, 200, "\rwork [####................] 20%, 2 min 00 s left\x1b[K"},
      {65min, 500, "\rwork [##########..........] 50%, 1 h 05 min left\x1b[K"},
      {400ms, 500, "\rwork [##########..........] 50%\x1b[K"},  // too early to tell the pace
      {5s, 5, "\rwork [....................] 0%\x1b[K"},        // too little done to tell
      {5s, 1000, "\rwork [####################] 100%, 0 s left\x1b[K"},
      {5s, 2000, "\rwork [####################] 100%, 0 s left\x1b[K"},  // more than foreseen
  };
  for (const auto& c : cases) {
    std::ostringstream terminal;
    auto now = std::chrono::steady_clock::time_point{};
    Progress progress(terminal, [&] { return now; });
    now += 1s;  // past the quiet start
    progress.step("work", 1000);
    terminal.str("");
    now += c.in_step;
    progress.update(c.done);
    EXPECT_EQ(terminal.str(), c.text) << c.in_step.count() << " ms, " << c.done;
  }
}

TEST(Progress, TimeLeftInWords) {
  struct Case {
    std::chrono::seconds left;
    std::string text;
  } cases[] = {{0s, "0 s"},
               {59s, "59 s"},
               {60s, "1 min 00 s"},
               {185s, "3 min 05 s"},
               {3599s, "59 min 59 s"},
               {3720s, "1 h 02 min"},
               {36000s, "10 h 00 min"}};
  for (const auto& c : cases) EXPECT_EQ(Progress::time_text(c.left), c.text) << c.left.count();
}

// A long label is cut, so that the line fits a terminal of 80 columns.
TEST(Progress, LongLabelsAreCut) {
  std::ostringstream terminal;
  auto now = std::chrono::steady_clock::time_point{} + 1s;
  Progress progress(terminal, [&] { return now; });
  now += 1s;
  progress.step("importing /home/someone/downloads/all-the-zip-codes-of-2024.csv", 10);
  EXPECT_EQ(terminal.str(),
            "\rimporting /home/someone/downloads/al... [....................] 0%\x1b[K");
}

// Without a terminal there is no bar, but the step is still known: failures name it.
TEST(Progress, DisabledBarStillNamesItsStep) {
  Progress progress;
  progress.step("reading z.csv", 10);
  for (int i = 0; i < 10000; ++i) progress.update(i);
  progress.erase();
  EXPECT_EQ(progress.label(), "reading z.csv");
}

// The long commands draw the bar on a terminal, with a clock on which the quiet start is over at
// once and every piece of work is slow; on anything else stderr gets nothing extra, and stdout
// is the same either way.
class ProgressOfCommands : public ToolTest {
 protected:
  RunResult run_on(bool terminal, std::vector<std::string> args) {
    args.insert(args.begin(), {"-C", dir_});
    auto now = std::chrono::steady_clock::time_point{};
    auto clock = [&, first = true]() mutable {
      now += first ? 0ms : now == std::chrono::steady_clock::time_point{} ? 1s : 200ms;
      first = false;
      return now;
    };
    std::ostringstream out, err;
    int status = run_cli(args, out, err, terminal, clock);
    return {status, out.str(), err.str()};
  }
};

TEST_F(ProgressOfCommands, ShowTheBarOnlyOnATerminal) {
  std::string rows = "city,state,zip\n";
  for (int i = 0; i < 20000; ++i)
    rows += "Town " + std::to_string(i % 700) + ",OH," + std::to_string(43000 + i % 999) + "\n";
  write_file("zips.csv", rows);
  write_file("states.csv", "abb,name\nOH,Ohio\n");
  ASSERT_EQ(run({"import", "states", path("states.csv")}).status, 0);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> labels;  // each drawn with a bar
  } cases[] = {
      {{"import", "zips", path("zips.csv"), "--replace"},
       {"importing " + path("zips.csv").substr(0, 26) + "...",
        "building the keys of TALVERON.DAT"}},
      {{"check"}, {"checking TALVERON.DAT"}},
      {{"rebuild"}, {"rebuilding the keys of TALVERON.DAT"}},
      {{"repair"}, {"repairing TALVERON.DAT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunResult plain = run_on(false, c.args);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    RunResult shown = run_on(true, c.args);
    ASSERT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, plain.out);
    for (const std::string& label : c.labels) {
      EXPECT_NE(shown.err.find("\r" + label + " ["), std::string::npos)
          << label << " in " << shown.err;
    }
    EXPECT_NE(shown.err.find("%, "), std::string::npos) << "no time left: " << shown.err;
    EXPECT_TRUE(shown.err.ends_with("\r\x1b[K")) << "the bar is left on the line";
  }
}

}  // namespace
}  // namespace talveron::dbtool
