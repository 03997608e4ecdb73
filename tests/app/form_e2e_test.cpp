// The update form in a real terminal: an add, a change and a delete from the city-name list,
// then the program killed at once. What the form finished is in the file.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>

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

}  // namespace
}  // namespace talveron::app::testing
