// The lock of a file set against what happens around the running program (in tmux): its lock
// file removed and a replacing import run, a second program on the same data file through a link
// from another directory, a directory that may not be written, a lock file that is a directory;
// and what reads the set while the program holds it.
// Each time the other side is refused or the program says what happened, no record is lost or
// mixed in, and check finds the files consistent.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/app/program_in_terminal.h"

namespace talveron::app::testing {
namespace {

namespace fs = std::filesystem;

const char* const kRecords = "city,state,zip\nAlbany,NY,12201\nBoise,ID,83701\nCamden,NJ,08101\n";

class LockInTerminal : public ProgramInTerminal {
 protected:
  // The three records imported, with the bundled states.
  void import_records() {
    const std::string csv = (dir_ / "zips.csv").string();
    std::ofstream(csv) << kRecords;
    import_data(csv);
    fs::remove(csv);
  }

  // The program started in the city list.
  void start_in_city_list(e2e::TmuxSession& tmux) {
    ASSERT_TRUE(tmux.wait_for_text("Locate by City Name")) << tmux.last_screen_text();
    tmux.send_keys({"Down", "Enter"});
    ASSERT_TRUE(tmux.wait_for_text("Camden")) << tmux.last_screen_text();
  }

  // Types a record into the add form opened with Ins; the form writes it with the ZIP code.
  void add(e2e::TmuxSession& tmux, const std::string& city, const std::string& state,
           const std::string& zip) {
    tmux.send_keys({"IC"});
    ASSERT_TRUE(tmux.wait_for_text("Record will be Added")) << tmux.last_screen_text();
    for (const std::string& value : {city, state, zip}) {
      tmux.send_text(value);
      tmux.send_keys({"Enter"});
    }
  }

  // Ends the program from a list: back to the menu, then out through the credits.
  void end_program(e2e::TmuxSession& tmux) {
    tmux.send_keys({"C-x"});
    ASSERT_TRUE(tmux.wait_for_text("Find Zip Code within a State")) << tmux.last_screen_text();
    tmux.send_keys({"C-x"});
    ASSERT_TRUE(tmux.wait_for_text("T A L V E R O N")) << tmux.last_screen_text();
    tmux.send_keys({"Enter"});
    EXPECT_EQ(tmux.wait_for_exit(), 0);
  }

  // The records in record-number order, and check's verdict on them.
  void expect_records(const std::string& csv) {
    EXPECT_EQ(tool_output("export zips"), csv);
    int status = -1;
    const std::string checked = tool_output("check", &status);
    EXPECT_EQ(status, 0) << checked;
    EXPECT_NE(checked.find(
                  "TALVERON.DAT: " + std::to_string(std::count(csv.begin(), csv.end(), '\n') - 1) +
                  " records, 3 keys: consistent"),
              std::string::npos)
        << checked;
  }

  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().filename()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return files;
  }
};

// With the lock file gone, an import creates and locks a new one; the data file's own lock still
// refuses it. The program's next add says what happened to its lock file (the refused import left
// a new one in its place) instead of writing on, and the add made before is kept.
TEST_F(LockInTerminal, ALockFileRemovedUnderTheProgramRefusesTheImportAndTheNextAdd) {
  import_records();
  start();
  start_in_city_list(*tmux_);
  add(*tmux_, "Dover", "DE", "19901");
  ASSERT_TRUE(tmux_->wait_for_text("Dover                DE 19901")) << tmux_->last_screen_text();

  fs::remove(dir_ / "TALVERON.LOCK");
  const std::string one_row = (dir_.parent_path() / (dir_.filename().string() + "-one.csv"));
  std::ofstream(one_row) << "city,state,zip\nOne,NY,10001\n";
  int status = -1;
  const std::string imported = tool_output("import zips '" + one_row + "' --replace", &status);
  fs::remove(one_row);
  EXPECT_EQ(status, 1) << imported;
  EXPECT_NE(imported.find("TALVERON.DAT: in use by another process"), std::string::npos)
      << imported;

  add(*tmux_, "Erie", "PA", "16501");
  ASSERT_TRUE(tmux_->wait_for_text("'Error: FILE IN USE Adding to TALVERON'"))
      << tmux_->last_screen_text();
  tmux_->send_keys({"Escape"});
  EXPECT_EQ(tmux_->wait_for_exit(), 0);
  EXPECT_TRUE(tmux_->wait_for_text(
      "talveron: TALVERON.LOCK was replaced while Talveron had the files open"))
      << tmux_->last_screen_text();
  expect_records(std::string(kRecords) + "Dover,DE,19901\n");
}

// Another directory whose TALVERON.DAT is a link to this one's, with its own lock file and key
// files: the program started there is refused while the first holds the file, which goes on.
TEST_F(LockInTerminal, ASecondProgramOnTheSameDataFileThroughALinkIsRefused) {
  import_records();
  const fs::path other = dir_ / "other";
  fs::create_directory(other);
  for (const char* name : {"TALVERON.CITYKEY", "TALVERON.STATEKEY", "TALVERON.ZIPKEY", "STATES.DAT",
                           "STATES.ABBKEY"}) {
    fs::copy_file(dir_ / name, other / name);
  }
  fs::create_symlink(dir_ / "TALVERON.DAT", other / "TALVERON.DAT");
  start();
  start_in_city_list(*tmux_);

  e2e::TmuxSession second(e2e::TmuxOptions{.command = {e2e::build_program("talveron")},
                                           .working_directory = other.string()});
  EXPECT_TRUE(second.wait_for_text("'Cannot Open TALVERON.DAT - Error: FILE IN USE"))
      << second.last_screen_text();
  second.send_keys({"Escape"});
  EXPECT_EQ(second.wait_for_exit(), 0);
  EXPECT_TRUE(second.wait_for_text("talveron: TALVERON.DAT itself is held by another process"))
      << second.last_screen_text();

  add(*tmux_, "Dover", "DE", "19901");
  ASSERT_TRUE(tmux_->wait_for_text("Dover                DE 19901")) << tmux_->last_screen_text();
  end_program(*tmux_);
  fs::remove_all(other);
  expect_records(std::string(kRecords) + "Dover,DE,19901\n");
}

// A directory that may not be written, with the lock files there already: the program opens the
// files for reading only, and says so in its stop window, rather than take edits that a kill
// would leave for a rebuild the directory does not allow. Root writes anywhere, so as root the
// program runs as nobody.
TEST_F(LockInTerminal, ADirectoryThatMayNotBeWrittenOpensReadOnly) {
  import_records();
  std::vector<std::string> command = {e2e::build_program("talveron")};
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) {
      GTEST_SKIP() << "as root, the program must run as another user: setpriv is missing";
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
      ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
    }
    command.insert(command.begin(),
                   {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  const auto before = snapshot();
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  tmux_ = std::make_unique<e2e::TmuxSession>(
      e2e::TmuxOptions{.command = command, .working_directory = dir_.string()});
  EXPECT_TRUE(tmux_->wait_for_text("'Cannot Open TALVERON.DAT - Error: FILE OPENED"))
      << tmux_->last_screen_text();
  tmux_->send_keys({"Escape"});
  EXPECT_EQ(tmux_->wait_for_exit(), 0);
  EXPECT_TRUE(tmux_->wait_for_text(
      "talveron: TALVERON.DAT may only be read: its directory may not be written"))
      << tmux_->last_screen_text();
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  EXPECT_EQ(snapshot(), before);
  expect_records(kRecords);
}

// A lock file that is a directory: the stop window's code is cut to its width, so the message on
// stderr names the lock file and what it is; talveron-db says the same.
TEST_F(LockInTerminal, ALockFileThatIsADirectoryIsNamedInTheMessage) {
  import_records();
  fs::remove(dir_ / "TALVERON.LOCK");
  fs::create_directory(dir_ / "TALVERON.LOCK");
  start();
  EXPECT_TRUE(tmux_->wait_for_text("'Cannot Open TALVERON.DAT - Error: INPUT/OUTPU"))
      << tmux_->last_screen_text();
  tmux_->send_keys({"Escape"});
  EXPECT_EQ(tmux_->wait_for_exit(), 0);
  EXPECT_TRUE(tmux_->wait_for_text("talveron: TALVERON.LOCK is a directory, not a lock file"))
      << tmux_->last_screen_text();
  int status = -1;
  const std::string checked = tool_output("check", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(checked.find("TALVERON.LOCK is a directory, not a lock file"), std::string::npos)
      << checked;
  fs::remove(dir_ / "TALVERON.LOCK");
  expect_records(kRecords);
}

// The program holds the set, idle in its list after an add made through the form: find and export
// read the set all the same, from its data file, in every order and format, and give exactly
// what they give once the program has ended (whose key files then hold the add, which the key
// files on disk did not while it ran). Each says once on stderr that it read a set in use.
TEST_F(LockInTerminal, FindAndExportReadTheSetWhileTheProgramHoldsIt) {
  import_records();
  start();
  start_in_city_list(*tmux_);
  add(*tmux_, "Dover", "DE", "19901");
  ASSERT_TRUE(tmux_->wait_for_text("Dover                DE 19901")) << tmux_->last_screen_text();

  const std::vector<std::string> reads = {
      "export zips",
      "export zips --by city",
      "export zips --by state",
      "export zips --by zip",
      "export zips --by state --format json",
      "export states",
      "export states --format json",
      "find city d",
      "find state de --format json",
      "find zip 1",
      "find zip ''",
  };
  struct Read {
    std::string out, err;
    int status = -1;
  };
  std::vector<Read> in_use;
  for (const std::string& read : reads) {
    Read r;
    r.out = tool_output(read, &r.status, &r.err);
    in_use.push_back(r);
  }
  EXPECT_NE(in_use[0].out.find("Dover,DE,19901\n"), std::string::npos) << in_use[0].out;
  end_program(*tmux_);

  for (std::size_t i = 0; i < reads.size(); ++i) {
    SCOPED_TRACE(reads[i]);
    Read closed;
    closed.out = tool_output(reads[i], &closed.status, &closed.err);
    EXPECT_EQ(closed.err, "");
    EXPECT_EQ(in_use[i].status, closed.status) << in_use[i].err;
    EXPECT_EQ(in_use[i].out, closed.out);
    const std::string note = " is in use by another process: read from the data file as it stands";
    EXPECT_NE(in_use[i].err.find(note), std::string::npos) << in_use[i].err;
    EXPECT_EQ(in_use[i].err.find(note), in_use[i].err.rfind(note)) << "said once";
  }
  expect_records(std::string(kRecords) + "Dover,DE,19901\n");
}

}  // namespace
}  // namespace talveron::app::testing
