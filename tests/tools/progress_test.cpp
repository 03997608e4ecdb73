#include "tools/talveron-db/progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace talveron::dbtool {
namespace {

using namespace std::chrono_literals;

// The bar stays away for the first second, then shows the step and how far it is, and leaves
// nothing behind.
TEST(Progress, ShowsOnlyAfterTheFirstSecondAndErasesItself) {
  std::ostringstream terminal;
  auto now = std::chrono::steady_clock::time_point{};
  {
    Progress progress(terminal, [&] { return now; });
    progress.step("reading z.csv", 100);
    for (int i = 0; i < 10000; ++i) progress.update(10);
    EXPECT_EQ(terminal.str(), "");

    now += 1500ms;
    for (int i = 0; i < 5000; ++i) progress.update(50);
    EXPECT_NE(terminal.str().find("reading z.csv [###############...............] 50%"),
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
    now += 900ms;
    progress.step("writing keys");
    for (int i = 0; i < 10000; ++i) progress.update(i);
    progress.erase();
  }
  EXPECT_EQ(terminal.str(), "");
}

// Without a terminal there is no bar, but the step is still known: failures name it.
TEST(Progress, DisabledBarStillNamesItsStep) {
  Progress progress;
  progress.step("reading z.csv", 10);
  for (int i = 0; i < 10000; ++i) progress.update(i);
  progress.erase();
  EXPECT_EQ(progress.label(), "reading z.csv");
}

}  // namespace
}  // namespace talveron::dbtool
