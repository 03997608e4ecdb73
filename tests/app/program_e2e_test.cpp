// The program in a real terminal (tmux): start-up on the bundled data, the menu cell for cell,
// the way out through the credits, and the stop window when the ZIP-code file is missing.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "address_sanitizer.h"
#include "tests/app/expected_screens.h"
#include "tests/app/program_in_terminal.h"

namespace talveron::app::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(ProgramInTerminal, MenuOnTheBundledDataThenOutThroughTheCredits) {
  import_bundled_data();
  for (const char* colorterm : {"", "truecolor"}) {
    SCOPED_TRACE(std::string("COLORTERM=") + colorterm);
    start({{"COLORTERM", colorterm}});
    ASSERT_EQ(tmux_->wait_for_screen(main_menu_screen(std::nullopt)), "");

    // Row 1 holds only the free-memory figure at column 65, whatever its value.
    std::string figure;
    for (int c = 65; c <= 73; ++c) figure += tmux_->last_capture().at(1, c).glyph;
    EXPECT_EQ(figure.find_first_not_of(" 0123456789,"), std::string::npos) << figure;
    EXPECT_NE(figure.back(), ' ') << "right-aligned in 9 columns";

    tmux_->send_keys({"Escape"});
    ASSERT_TRUE(tmux_->wait_for_text("T A L V E R O N")) << tmux_->last_screen_text();
    tmux_->send_keys({"x"});
    EXPECT_EQ(tmux_->wait_for_exit(), 0);
    EXPECT_TRUE(tmux_->pane_state().normal_mode());
  }
}

TEST_F(ProgramInTerminal, CtrlXLeavesTheMenuAtOnce) {
  import_bundled_data();
  start();
  ASSERT_TRUE(tmux_->wait_for_text("Find Zip Code within a State")) << tmux_->last_screen_text();
  tmux_->send_keys({"C-x"});  // the key every terminal sends for Ctrl+Esc
  ASSERT_TRUE(tmux_->wait_for_text("T A L V E R O N")) << tmux_->last_screen_text();
  tmux_->send_keys({"Enter"});
  EXPECT_EQ(tmux_->wait_for_exit(), 0);
}

// Started with -C in a directory without data: the stop window, and once the terminal is back
// the whole message and what to do about it, on the normal screen where the shell's output goes.
TEST_F(ProgramInTerminal, MissingZipFileStopsUntilEscThenSaysWhatToDo) {
  tmux_ = std::make_unique<e2e::TmuxSession>(e2e::TmuxOptions{
      .command = {e2e::build_program("talveron"), "-C", dir_.string()}, .working_directory = "/"});
  // At start-up the forced colour is light grey on black: the window is drawn in it. (That Enter
  // shows the window again instead of ending is the headless start-up tests' to show: here the
  // screen before and after it is the same.)
  EXPECT_EQ(tmux_->wait_for_screen(
                start_up_stop_screen(" 'Cannot Create TALVERON.DAT - Error: NO CREATE ")),
            "");

  tmux_->send_keys({"Escape"});
  EXPECT_EQ(tmux_->wait_for_exit(), 0);
  EXPECT_TRUE(tmux_->pane_state().normal_mode());
  EXPECT_TRUE(
      tmux_->wait_for_text("talveron: Cannot Create TALVERON.DAT - Error: NO CREATE ATTRIBUTE"))
      << tmux_->last_screen_text();
  EXPECT_TRUE(tmux_->wait_for_text("talveron: there is no TALVERON.DAT where Talveron started"))
      << tmux_->last_screen_text();
  // Nothing is made where there is no set: no data file, and no lock file of either set.
  std::string left;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
    left += entry.path().filename().string() + " ";
  }
  EXPECT_EQ(left, "") << "TALVERON.DAT is opened first, and is not there";
}

// The running program holds its files: talveron-db may neither import over them nor rebuild
// them until it has ended; a second program shows FILE IN USE in its stop window.
TEST_F(ProgramInTerminal, ARunningProgramKeepsOtherWritersOut) {
  import_bundled_data();
  start();
  ASSERT_TRUE(tmux_->wait_for_text("Find Zip Code within a State")) << tmux_->last_screen_text();
  // Built by appending: g++ 12 warns falsely on long chains of + in release builds.
  std::string tool = "'";
  tool.append(e2e::build_program("talveron-db")).append("' -C '").append(dir_.string());
  tool.append("' ");
  std::string import = tool;
  import.append("import states '")
      .append(TALVERON_SOURCE_DIR)
      .append("/sample/states.csv' --replace");
  for (const std::string& command : {import, tool + "rebuild", tool + "check"}) {
    const std::string quiet = command + " >/dev/null 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(quiet.c_str())), 1) << command;
  }

  e2e::TmuxSession second(e2e::TmuxOptions{.command = {e2e::build_program("talveron")},
                                           .working_directory = dir_.string()});
  EXPECT_TRUE(second.wait_for_text("'Cannot Open TALVERON.DAT - Error: FILE IN USE"))
      << second.last_screen_text();
  second.send_keys({"Escape"});
  EXPECT_EQ(second.wait_for_exit(), 0);

  tmux_->send_keys({"C-x"});
  ASSERT_TRUE(tmux_->wait_for_text("T A L V E R O N")) << tmux_->last_screen_text();
  tmux_->send_keys({"Enter"});
  EXPECT_EQ(tmux_->wait_for_exit(), 0);
  const std::string check = tool + "check >/dev/null 2>&1";
  EXPECT_EQ(std::system(check.c_str()), 0) << "no rebuild needed after a clean end";
}

TEST_F(ProgramInTerminal, ForeignLayoutEndsWithAPlainMessageAfterTheTerminalIsBack) {
  import_bundled_data();
  fs::copy_file(dir_ / "STATES.DAT", dir_ / "TALVERON.DAT", fs::copy_options::overwrite_existing);
  start();
  EXPECT_EQ(tmux_->wait_for_exit(), 3);
  EXPECT_TRUE(tmux_->pane_state().normal_mode());
  // The message is on the normal screen, where the shell's output goes.
  EXPECT_TRUE(tmux_->wait_for_text("talveron: TALVERON.DAT: ")) << tmux_->last_screen_text();
}

// Out of memory while rebuilding a key file at start-up: the program ends, gives the terminal
// back and then says what it was doing; the rebuild leaves nothing behind, and the next start,
// with memory enough, rebuilds the key with every record there.
TEST_F(ProgramInTerminal, OutOfMemoryWhileRebuildingSaysSoOnceTheTerminalIsBack) {
  if (talveron::testing::kAddressSanitizer) {
    GTEST_SKIP() << "an address-space limit leaves no room for the sanitizer";
  }
  import_bundled_data();
  const std::string records = tool_output("export zips");
  fs::remove(dir_ / "TALVERON.CITYKEY");
  std::vector<std::string> names_before;
  for (const auto& entry : fs::directory_iterator(dir_)) names_before.push_back(entry.path());
  std::sort(names_before.begin(), names_before.end());

  // 16 MiB of address space: twice what the program needs to show its menu, half what a
  // rebuild sorts in.
  tmux_ = std::make_unique<e2e::TmuxSession>(
      e2e::TmuxOptions{.command = {"/bin/sh", "-c", "ulimit -v 16384 && exec \"$0\"",
                                   e2e::build_program("talveron")},
                       .working_directory = dir_.string()});
  EXPECT_EQ(tmux_->wait_for_exit(), 1);
  EXPECT_TRUE(tmux_->pane_state().normal_mode());
  EXPECT_TRUE(tmux_->wait_for_text(
      "talveron: out of memory while rebuilding the key files of TALVERON.DAT"))
      << tmux_->last_screen_text();
  std::vector<std::string> names_after;
  for (const auto& entry : fs::directory_iterator(dir_)) names_after.push_back(entry.path());
  std::sort(names_after.begin(), names_after.end());
  EXPECT_EQ(names_after, names_before);

  start();
  ASSERT_EQ(tmux_->wait_for_screen(main_menu_screen(std::nullopt)), "");
  tmux_->send_keys({"C-x"});
  ASSERT_TRUE(tmux_->wait_for_text("T A L V E R O N")) << tmux_->last_screen_text();
  tmux_->send_keys({"Enter"});
  EXPECT_EQ(tmux_->wait_for_exit(), 0);
  std::string check = "'";
  check.append(e2e::build_program("talveron-db")).append("' -C '").append(dir_.string());
  check.append("' check >/dev/null 2>&1");
  EXPECT_EQ(std::system(check.c_str()), 0) << "the rebuilt key is not consistent";
  EXPECT_EQ(tool_output("export zips"), records);
  const auto sorted_lines = [](const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
      end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  EXPECT_TRUE(sorted_lines(tool_output("export zips --by city")) == sorted_lines(records))
      << "the rebuilt key does not hold every record";
}

}  // namespace
}  // namespace talveron::app::testing
