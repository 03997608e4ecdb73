// init: a directory made ready from the bundled data, and where that data is found.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/tools/tool_fixture.h"
#include "tools/talveron-db/bundled_data.h"

namespace talveron::dbtool {
namespace {

namespace fs = std::filesystem;

class Init : public ToolTest {};

// The test program runs from the build directory, so init takes the source tree's sample/.
TEST_F(Init, FillsANewDirectoryWithTheStatesAndTheZipCodes) {
  const std::string inner = path("new/zips");
  const RunResult made = run({"-C", inner, "init"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "STATES.DAT: 62 records imported\nTALVERON.DAT: 42745 records imported\n");
  EXPECT_EQ(made.err, "");
  const RunResult checked = run({"-C", inner, "check"});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out,
            "TALVERON.DAT: 42745 records, 3 keys: consistent\n"
            "STATES.DAT: 62 records, 1 key: consistent\n");
}

// Either data file already there stops init before it changes anything; --replace makes both
// anew.
TEST_F(Init, RefusesAnExistingSetUnlessToldToReplaceIt) {
  write_file("zips.csv", "city,state,zip\nAustin,TX,78701\n");
  write_file("states.csv", "abb,name\nTX,Texas\n");
  struct Case {
    const char* which;
    std::string existing;
  } cases[] = {{"zips", "TALVERON.DAT"}, {"states", "STATES.DAT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.which);
    for (const auto& [name, bytes] : snapshot()) {
      if (name.ends_with(".csv")) continue;
      fs::remove(path(name));
    }
    ASSERT_EQ(run({"import", c.which, path(std::string(c.which) + ".csv")}).status, 0);
    const auto before = snapshot();
    const RunResult refused = run({"init"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "talveron-db: init: the directory already holds " + c.existing +
                               " (use --replace to make both anew from the bundled data)\n");
    EXPECT_EQ(snapshot(), before);
  }
  const RunResult replaced = run({"init", "--replace"});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(run({"find", "zip", "78701"}).out, "city,state,zip\nAustin,TX,78701\n");
  EXPECT_NE(run({"find", "city", "Ketchikan"}).out.find("Ketchikan,AK,99901"), std::string::npos);
}

// The data beside the program in each install, and the source tree only for this build's own
// programs; a directory counts only with both files.
TEST_F(Init, FindsTheDataBesideTheProgram) {
  auto place = [&](const std::string& dir, std::initializer_list<const char*> files) {
    fs::create_directories(path(dir));
    for (const char* file : files) write_file(dir + "/" + file, "");
  };
  place("usr/bin", {});
  place("usr/share/talveron", {kBundledStates, kBundledZips});
  place("opt/bin", {});
  place("opt/share/talveron", {kBundledStates});

  const BundledData installed = find_bundled_data(path("usr/bin/talveron-db"));
  EXPECT_EQ(installed.directory, path("usr/share/talveron"));

  const BundledData half = find_bundled_data(path("opt/bin/talveron-db"));
  EXPECT_EQ(half.directory, "");
  EXPECT_EQ(half.looked_in, std::vector<std::string>{path("opt/share/talveron")});
  EXPECT_EQ(no_bundled_data_text(half, path("opt/bin/talveron-db")),
            "init: no bundled data (states.csv and zipcodes.csv) beside " +
                path("opt/bin/talveron-db") + ": looked in " + path("opt/share/talveron") +
                " (install Talveron with cmake --install, or import CSV files of your own with "
                "talveron-db import)");

  const BundledData built = find_bundled_data(this_program_path());
  ASSERT_EQ(built.looked_in.size(), 2u);
  EXPECT_EQ(fs::path(built.directory).filename(), "sample");
  EXPECT_TRUE(fs::exists(fs::path(built.directory) / "zipcodes.csv"));
}

}  // namespace
}  // namespace talveron::dbtool
