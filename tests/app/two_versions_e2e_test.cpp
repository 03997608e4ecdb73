// A backup of TALVERON.DAT put back beside the key files of a later session, with the real
// program in tmux and the real tool: the program refuses to open it and says why, repair says
// which files hold which version and changes nothing, and repair --from-keys gives the later
// version exactly.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "data/declarations.h"
#include "data/fs/posix_file_system.h"
#include "data/keyed_file.h"
#include "tests/app/expected_screens.h"
#include "tests/app/program_in_terminal.h"

namespace talveron::app::testing {
namespace {

namespace fs = std::filesystem;

// The files of the ZIP-code set, each with its bytes.
std::map<std::string, std::string> zip_set(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("TALVERON.")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[name] = bytes.str();
  }
  return files;
}

// The names whose bytes differ between two listings (and those only one has).
std::string changed(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after) {
  std::string names;
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    if (it == after.end() || it->second != bytes) names += name + " ";
  }
  for (const auto& [name, bytes] : after) {
    if (before.count(name) == 0) names += name + " ";
  }
  return names;
}

// A later session of the set: five records added, one changed, one deleted.
void change_in_a_later_session(const fs::path& dir) {
  data::PosixFileSystem disk(dir.string());
  data::LastError error;
  data::KeyedFile zip(data::zip_declaration(), disk, error);
  zip.open();
  ASSERT_EQ(error.code(), data::error::kNone) << error.detail();
  for (int i = 0; i < 5; ++i) {
    zip.clear();
    zip.set_field(data::zip::kCity, "Newtown " + std::to_string(i));
    zip.set_field(data::zip::kState, "CT");
    zip.set_field(data::zip::kZip, "0647" + std::to_string(i));
    zip.add();
  }
  zip.get(10);
  zip.set_field(data::zip::kCity, "Changed City");
  zip.put();
  zip.get(20);
  zip.delete_record();
  zip.close();
  ASSERT_EQ(error.code(), data::error::kNone) << error.detail();
}

TEST_F(ProgramInTerminal, ARestoredBackupBesideLaterKeysIsKeptApartUntilRepairIsTold) {
  import_bundled_data();
  fs::copy_file(dir_ / "TALVERON.DAT", dir_ / "backup.dat");
  change_in_a_later_session(dir_);
  const std::string later = tool_output("export zips");
  ASSERT_NE(later.find("Changed City,"), std::string::npos) << later.substr(0, 200);
  fs::copy_file(dir_ / "backup.dat", dir_ / "TALVERON.DAT", fs::copy_options::overwrite_existing);
  fs::remove(dir_ / "backup.dat");
  const auto restored = zip_set(dir_);

  // The program: the stop window, nothing rebuilt, and on stderr why and what to do.
  start();
  EXPECT_EQ(tmux_->wait_for_screen(
                start_up_stop_screen(" 'Cannot Open TALVERON.DAT - Error: INVALID DAT ")),
            "");
  tmux_->send_keys({"Escape"});
  EXPECT_EQ(tmux_->wait_for_exit(), 0);
  EXPECT_TRUE(tmux_->wait_for_text(
      "talveron: TALVERON.STATEKEY, TALVERON.ZIPKEY and TALVERON.CITYKEY were written"))
      << tmux_->last_screen_text();
  EXPECT_TRUE(tmux_->wait_for_text("talveron: `talveron-db repair` here mends TALVERON.DAT"))
      << tmux_->last_screen_text();
  EXPECT_EQ(changed(restored, zip_set(dir_)), "") << "the program changed the files";

  // repair without a choice: which files hold which version, what each choice keeps, and no
  // change.
  int status = -1;
  const std::string told = tool_output("repair", &status);
  EXPECT_EQ(status, 1) << told;
  for (const char* line :
       {"TALVERON.DAT: the files hold 2 versions of the records:\n",
        "): TALVERON.DAT, 42745 records\n",
        "): TALVERON.STATEKEY, TALVERON.ZIPKEY and TALVERON.CITYKEY, 42749 records\n",
        "TALVERON.DAT: `talveron-db repair --from-data` would keep session 1: 42745 records\n",
        "TALVERON.DAT: `talveron-db repair --from-keys` would keep session 2: 42749 records\n",
        "talveron-db: TALVERON.DAT: its files hold 2 versions of the records, so repair changed "
        "nothing"}) {
    EXPECT_NE(told.find(line), std::string::npos) << line << " not in:\n" << told;
  }
  EXPECT_EQ(changed(restored, zip_set(dir_)), "") << "repair changed them without being told";

  // repair --from-keys: the later version, record for record, and a consistent set that the
  // program opens as it is.
  const std::string repaired = tool_output("repair --from-keys", &status);
  EXPECT_EQ(status, 0) << repaired;
  EXPECT_NE(repaired.find("42749 records: kept\n"), std::string::npos) << repaired;
  EXPECT_EQ(tool_output("export zips"), later);
  EXPECT_EQ(tool_output("check", &status),
            "TALVERON.DAT: 42749 records, 3 keys: consistent\n"
            "STATES.DAT: 62 records, 1 key: consistent\n");
  EXPECT_EQ(status, 0);
  start();
  EXPECT_EQ(tmux_->wait_for_screen(main_menu_screen(std::nullopt)), "");
  tmux_->send_keys({"C-x"});
  ASSERT_TRUE(tmux_->wait_for_text("T A L V E R O N")) << tmux_->last_screen_text();
  tmux_->send_keys({"Enter"});
  EXPECT_EQ(tmux_->wait_for_exit(), 0);
}

}  // namespace
}  // namespace talveron::app::testing
