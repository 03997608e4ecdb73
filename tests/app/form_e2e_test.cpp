// The update form in a real terminal: an add, a change and a delete from the city-name list,
// then the program killed at once; and an add on a disk that has filled up. What the form
// finished is in the file.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/program_in_terminal.h"

namespace talveron::app::testing {
namespace {

class FormInTerminal : public ProgramInTerminal {};

TEST_F(FormInTerminal, AddChangeDeleteThenAKillLosesNothing) {
  const std::string csv = (dir_ / "zips.csv").string();
  std::ofstream(csv) << "city,state,zip\nAlbany,NY,12201\nBoise,ID,83701\nCamden,NJ,08101\n";
  import_data(csv);
  start();
  ASSERT_TRUE(tmux_->wait_for_text("Locate by City Name")) << tmux_->last_screen_text();
  tmux_->send_keys({"Down", "Enter"});
  ASSERT_TRUE(tmux_->wait_for_text("Camden")) << tmux_->last_screen_text();

  // Add Dover DE 19901: the list then shows it highlighted.
  tmux_->send_keys({"IC"});
  ASSERT_TRUE(tmux_->wait_for_text("Record will be Added")) << tmux_->last_screen_text();
  tmux_->send_text("Dover");
  tmux_->send_keys({"Enter"});
  tmux_->send_text("DE");
  tmux_->send_keys({"Enter"});
  tmux_->send_text("19901");
  tmux_->send_keys({"Enter"});
  ASSERT_TRUE(tmux_->wait_for_text("Dover                DE 19901")) << tmux_->last_screen_text();

  // Change it to Doverton with Ctrl+S (Ctrl+Enter) from the City field.
  tmux_->send_keys({"Enter"});
  ASSERT_TRUE(tmux_->wait_for_text("Record will be Changed")) << tmux_->last_screen_text();
  tmux_->send_text("Doverton");
  tmux_->send_keys({"C-s"});
  ASSERT_TRUE(tmux_->wait_for_text("Doverton             DE 19901")) << tmux_->last_screen_text();

  // Delete Boise, the second row.
  tmux_->send_keys({"Home", "Down", "DC"});
  ASSERT_TRUE(tmux_->wait_for_text("Press Enter to Delete")) << tmux_->last_screen_text();
  tmux_->send_keys({"Enter"});
  ASSERT_TRUE(tmux_->wait_for([](const e2e::ScreenGrid& screen) {
    return !screen.contains("Boise");
  })) << tmux_->last_screen_text();

  // Killed at once: every write the form finished is on disk.
  const std::optional<int> pid = tmux_->program_pid();
  ASSERT_TRUE(pid.has_value());
  ASSERT_EQ(::kill(*pid, SIGKILL), 0);
  EXPECT_EQ(tmux_->wait_for_exit(), 128 + SIGKILL);
  // The kill left the key files stale; the records, in record order, are what the form wrote.
  EXPECT_EQ(tool_output("export zips"),
            "city,state,zip\nAlbany,NY,12201\nCamden,NJ,08101\nDoverton,DE,19901\n");
  tool_output("rebuild");
  EXPECT_EQ(tool_output("export zips --by city"),
            "city,state,zip\nAlbany,NY,12201\nCamden,NJ,08101\nDoverton,DE,19901\n");
}

// The test's directory on a tmpfs of its own, a few hundred KB, so that it can be filled up.
class FormOnAFullDisk : public ProgramInTerminal {
 protected:
  void SetUp() override {
    ProgramInTerminal::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    const std::string mount = "mount -t tmpfs -o size=256k tmpfs '" + dir_.string() + "' 2>&1";
    if (std::system(mount.c_str()) != 0) {
      GTEST_SKIP() << "a tmpfs cannot be mounted here (it takes root): " << mount;
    }
    mounted_ = true;
  }
  void TearDown() override {
    tmux_.reset();
    if (mounted_) {
      const std::string unmount = "umount -l '" + dir_.string() + "'";
      EXPECT_EQ(std::system(unmount.c_str()), 0) << unmount;
    }
    ProgramInTerminal::TearDown();
  }

  // Writes zeros into a file of its own until the disk has no room left.
  void fill_up() {
    std::FILE* filler = std::fopen(filler_path().c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::vector<char> block(4096, 0);
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
  }
  void make_room() { std::filesystem::remove(filler_path()); }
  std::string filler_path() const { return (dir_ / "filler").string(); }

  // Types a record into the add form opened with Ins.
  void add(const std::string& city, const std::string& state, const std::string& zip) {
    tmux_->send_keys({"IC"});
    ASSERT_TRUE(tmux_->wait_for_text("Record will be Added")) << tmux_->last_screen_text();
    for (const std::string& value : {city, state, zip}) {
      tmux_->send_text(value);
      tmux_->send_keys({"Enter"});
    }
  }

  bool mounted_ = false;
};

// 112 records end the data file on a 4 KiB page, so the add must take a new page, which a full
// disk refuses: the stop window says so, and after Enter the list still shows the file. Once
// there is room again the same add goes through, and it is in the file once.
TEST_F(FormOnAFullDisk, TheAddIsRefusedTheListStaysWholeAndTheNextAddWorks) {
  const std::string csv = (std::filesystem::temp_directory_path() /
                           ("talveron-112-" + std::to_string(::getpid()) + ".csv"))
                              .string();
  {
    std::ofstream out(csv);
    out << "city,state,zip\n";
    for (int i = 0; i < 112; ++i) {
      out << "Town" << 100 + i << ",NY," << 10100 + i << "\n";
    }
  }
  import_data(csv);
  std::filesystem::remove(csv);
  fill_up();
  start();
  ASSERT_TRUE(tmux_->wait_for_text("Locate by City Name")) << tmux_->last_screen_text();
  tmux_->send_keys({"Down", "Enter"});
  ASSERT_TRUE(tmux_->wait_for_text("Town111")) << tmux_->last_screen_text();

  add("Dover", "DE", "19901");
  ASSERT_TRUE(tmux_->wait_for_text("'Error: DISK FULL Adding to TALVERON'"))
      << tmux_->last_screen_text();
  tmux_->send_keys({"Enter"});
  // The list from the first record at or after Dover, the file's first: its first page.
  ASSERT_TRUE(tmux_->wait_for([](const e2e::ScreenGrid& screen) {
    return screen.contains("Town100              NY 10100") &&
           screen.contains("Town111              NY 10111") &&
           !screen.contains("Record will be Added") && !screen.contains("Program Stop");
  })) << tmux_->last_screen_text();

  make_room();
  add("Dover", "DE", "19901");
  ASSERT_TRUE(tmux_->wait_for_text("Dover                DE 19901")) << tmux_->last_screen_text();
  tmux_->send_keys({"Escape"});
  ASSERT_TRUE(tmux_->wait_for_text("Locate by City Name")) << tmux_->last_screen_text();
  tmux_->send_keys({"Escape"});
  ASSERT_TRUE(tmux_->wait_for_text("T A L V E R O N")) << tmux_->last_screen_text();
  tmux_->send_keys({"x"});
  EXPECT_EQ(tmux_->wait_for_exit(), 0);

  const std::string records = tool_output("export zips");
  EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), 1 + 113) << records;
  EXPECT_NE(records.find("\nDover,DE,19901\n"), std::string::npos) << records;
  tool_output("rebuild");
  EXPECT_NE(tool_output("check").find("TALVERON.DAT: 113 records, 3 keys: consistent"),
            std::string::npos);
}

}  // namespace
}  // namespace talveron::app::testing
