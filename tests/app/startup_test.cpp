// The start-up branches: each fixture directory, the keys typed, and how the program ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/byte_order.h"
#include "data/crc32.h"
#include "data/data_file.h"
#include "data/errors.h"
#include "data/keyed_file.h"
#include "data/testing/faulty_file_system.h"
#include "expected_screen.h"
#include "platform/key_codes.h"
#include "platform/scripted/frame_text.h"
#include "tests/app/program_run.h"

namespace talveron::app::testing {
namespace {

using screen_check::differences;
using screen_check::ExpectedScreen;
using screen_check::shown;
using scripted::row_text;

// kNormally is a body that returned after the credits; kStopWindow is an exit with status 0 from
// the stop window.
enum class End { kNormally, kStopWindow };

// The cases fill this by position, so a new field belongs at the end with a default, as farewell
// has; the cases that end normally leave it out.
struct StartupCase {
  // Used as the test's name, so letters and digits without spaces.
  std::string name;
  std::function<void(data::MemoryFileSystem&)> setup;
  // The run must take exactly this many keys: a case with a key too many fails on the count.
  std::vector<int> keys;
  End end;
  // As the window cuts it: an opening quote and the first 45 characters. At 46 characters the
  // centred message starts at column 18, which is why the test can look for it there.
  std::string stop_message;              // row 13 from column 18 while the stop window waits
  // Empty also has a meaning: no frame may then show a rebuild message.
  std::string rebuilt;                   // the file named on row 25 during a rebuild, if any
  std::vector<std::string> files_after;  // files that must exist afterwards
  std::vector<std::string> files_missing;
  // What goes to stderr once the terminal is back after the stop window: the whole message,
  // uncut, and what to do about it.
  std::string farewell = "";
};

// Repeatable bytes that resemble no file: 11, 48, 85, 122 and so on, wrapping at 256, so that i =
// 7 gives 270 - 256 = 14. As 37 is odd, the pattern runs through all 256 values before it repeats.
std::vector<std::uint8_t> garbage(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return bytes;
}

// A later session of the ZIP-code file: one record added, its key files made current at close.
void add_in_a_later_session(data::MemoryFileSystem& f) {
  data::LastError error;
  data::KeyedFile zip(data::zip_declaration(), f, error);
  zip.open();
  // Empties the record buffer, so that the new record holds nothing but the three fields set
  // below.
  zip.clear();
  zip.set_field(data::zip::kCity, "Newtown");
  zip.set_field(data::zip::kState, "CT");
  zip.set_field(data::zip::kZip, "06470");
  zip.add();
  zip.close();
  // This helper runs inside a case's setup, where a failed fixture must not be taken for a result
  // of the program; throwing ends the test there.
  if (error.failed()) throw std::runtime_error("fixture: the later session failed");
}

// TALVERON.DAT as a backup had it, put back beside the key files of a later session.
void restore_older_zip_file(data::MemoryFileSystem& f) {
  write_sample_files(f);
  // Copied before the later session and put back after it. Only the data file goes back, so it
  // stands at session 1 while the three key files stand at session 2.
  const std::vector<std::uint8_t> backup = f.contents("TALVERON.DAT");
  add_in_a_later_session(f);
  f.set_contents("TALVERON.DAT", backup);
}

// Defined above startup_cases(), which copies it into the cases: objects of one source file are
// initialised in their order, so it must not move below the place where the cases are made.
const std::vector<std::string> kAllFiles = {"TALVERON.DAT",    "TALVERON.STATEKEY",
                                            "TALVERON.ZIPKEY", "TALVERON.CITYKEY",
                                            "STATES.DAT",      "STATES.ABBKEY"};

// One row for each way start-up can go. Missing key files are rebuilt and the program goes on;
// damaged, locked, read-only or contradictory files lead to the stop window. The keys of a
// stopping case end with one that quits, after others that must leave the window up.
std::vector<StartupCase> startup_cases() {
  using namespace keys;
  return {
      {"AllFilesPresent", write_sample_files, {kEsc, 'x'}, End::kNormally, "", "", kAllFiles, {}},
      {"StatesFileMissingIsCreatedSilently",
       [](data::MemoryFileSystem& f) { write_zip_file(f, sample_zips()); },
       {kEsc, 'x'},
       End::kNormally,
       "",
       "",
       kAllFiles,
       {}},
      {"StatesFileMissingBesideItsKeyFileStops",
       [](data::MemoryFileSystem& f) {
         // Unlike the case before, the key file stays behind and still refers to 6 records. That
         // is what turns a silent creation into a stop: a new empty STATES.DAT would contradict
         // it.
         write_sample_files(f);
         f.remove("STATES.DAT");
       },
       {kEnter, kEsc},
       End::kStopWindow,
       "'Cannot Create STATES.DAT - Error: INVALID DAT",
       "",
       {"STATES.ABBKEY"},
       {"STATES.DAT"},
       "talveron: Cannot Create STATES.DAT - Error: INVALID DATA FILE\n"
       "talveron: STATES.DAT is missing, but STATES.ABBKEY holds 6 records of it: an empty "
       "STATES.DAT would throw them away\n"
       "talveron: `talveron-db repair` here mends STATES.DAT and keeps every record it can, or "
       "says which files hold which version of them\n"},
      {"ZipFileMissingCannotBeCreated",
       [](data::MemoryFileSystem& f) { write_state_file(f, sample_states()); },
       {kEnter, kEnter, kEsc},
       End::kStopWindow,
       "'Cannot Create TALVERON.DAT - Error: NO CREATE",
       "",
       {"STATES.DAT"},
       {"TALVERON.DAT"},
       "talveron: Cannot Create TALVERON.DAT - Error: NO CREATE ATTRIBUTE\n"
       "talveron: there is no TALVERON.DAT where Talveron started: `talveron-db init` there "
       "makes it from the bundled ZIP codes, or `talveron-db import zips FILE.csv` from a file "
       "of your own\n"},
      {"ZipKeyFileMissingIsRebuilt",
       [](data::MemoryFileSystem& f) {
         // One lost key file of the three is enough for a rebuild, and the message names the data
         // file, not the key file.
         write_sample_files(f);
         f.remove("TALVERON.CITYKEY");
       },
       {kEsc, 'x'},
       End::kNormally,
       "",
       "TALVERON.DAT",
       kAllFiles,
       {}},
      {"StatesKeyFileMissingIsRebuilt",
       [](data::MemoryFileSystem& f) {
         // The same for the set with a single key file, to show that the message names the set
         // being rebuilt.
         write_sample_files(f);
         f.remove("STATES.ABBKEY");
       },
       {kEsc, 'x'},
       End::kNormally,
       "",
       "STATES.DAT",
       kAllFiles,
       {}},
      {"DamagedKeyFileStops",
       [](data::MemoryFileSystem& f) {
         // The key file is present but unreadable, which is not treated like a missing one:
         // start-up stops and leaves the rebuild to the user.
         write_sample_files(f);
         f.set_contents("TALVERON.ZIPKEY", garbage(4096));
       },
       {kCtrlQ},
       End::kStopWindow,
       "'Cannot Open TALVERON.DAT - Error: INVALID KEY",
       "",
       kAllFiles,
       {},
       "talveron: Cannot Open TALVERON.DAT - Error: INVALID KEY FILE\n"
       "talveron: TALVERON.ZIPKEY: its header is damaged, or it is not a key file\n"
       "talveron: `talveron-db repair` here mends it (or `talveron-db rebuild` makes the key "
       "files of TALVERON.DAT anew)\n"},
      {"ZipFileCutShortStops",
       [](data::MemoryFileSystem& f) {
         write_sample_files(f);
         std::vector<std::uint8_t> bytes = f.contents("TALVERON.DAT");
         // One byte is enough: record 6 is no longer whole, so the file holds records up to 5
         // while its header still says 6.
         bytes.resize(bytes.size() - 1);  // the last record cut off the end
         f.set_contents("TALVERON.DAT", bytes);
       },
       {kEsc},
       End::kStopWindow,
       "'Cannot Open TALVERON.DAT - Error: INVALID DAT",
       "",
       kAllFiles,
       {},
       "talveron: Cannot Open TALVERON.DAT - Error: INVALID DATA FILE\n"
       "talveron: TALVERON.DAT: the data file holds records up to number 5, but its header says "
       "6: the records after it are missing\n"
       "talveron: `talveron-db repair` here mends TALVERON.DAT and keeps every record it can, "
       "or says which files hold which version of them\n"},
      {"BytesAppendedToTheZipFileStop",
       [](data::MemoryFileSystem& f) {
         write_sample_files(f);
         std::vector<std::uint8_t> bytes = f.contents("TALVERON.DAT");
         // The length is a whole number of record slots, 10240 / 32 = 320, so the size alone does
         // not give the bytes away as a broken record; their contents have to.
         const std::vector<std::uint8_t> appended = garbage(10240);
         bytes.insert(bytes.end(), appended.begin(), appended.end());
         f.set_contents("TALVERON.DAT", bytes);
       },
       {kEsc},
       End::kStopWindow,
       "'Cannot Open TALVERON.DAT - Error: INVALID DAT",
       "",
       kAllFiles,
       {},
       "talveron: Cannot Open TALVERON.DAT - Error: INVALID DATA FILE\n"
       "talveron: TALVERON.DAT: the 10240 bytes after its last record, number 6, hold no record "
       "(320 slots that something other than Talveron wrote)\n"
       "talveron: `talveron-db repair` here mends TALVERON.DAT and keeps every record it can, "
       "or says which files hold which version of them\n"},
      {"DamagedRecordStopsTheRebuild",
       [](data::MemoryFileSystem& f) {
         write_sample_files(f);
         // With a key file gone, start-up has to rebuild, and it is the rebuild that reads the
         // records and meets the damaged one. So this case expects both the row 25 message and the
         // stop window, and the removed key file must still be absent afterwards.
         f.remove("TALVERON.CITYKEY");
         std::vector<std::uint8_t> bytes = f.contents("TALVERON.DAT");
         // The first record starts right after the header, so this offset is its eighth byte.
         // Flipping a single bit keeps the file's length and header as they were.
         bytes[data::kDataHeaderSize + 7] ^= 0x04;  // a bit of record 1
         f.set_contents("TALVERON.DAT", bytes);
       },
       {kEsc},
       End::kStopWindow,
       "'Cannot Build TALVERON.DAT - Error: INVALID DA",
       "TALVERON.DAT",
       {"TALVERON.DAT", "TALVERON.ZIPKEY"},
       {"TALVERON.CITYKEY"},
       "talveron: Cannot Build TALVERON.DAT - Error: INVALID DATA FILE\n"
       "talveron: TALVERON.DAT: record 1 is damaged\n"
       "talveron: `talveron-db repair` here mends TALVERON.DAT and keeps every record it can, "
       "or says which files hold which version of them\n"},
      {"ZipFileOlderThanItsKeysStops",
       restore_older_zip_file,
       {kEnter, kEsc},
       End::kStopWindow,
       "'Cannot Open TALVERON.DAT - Error: INVALID DAT",
       "",
       kAllFiles,
       {},
       "talveron: Cannot Open TALVERON.DAT - Error: INVALID DATA FILE\n"
       "talveron: TALVERON.STATEKEY, TALVERON.ZIPKEY and TALVERON.CITYKEY were written by session "
       "2, after TALVERON.DAT (session 1): they hold changes that TALVERON.DAT lacks (was an older "
       "copy of it put back?), so they were not rebuilt from it\n"
       "talveron: `talveron-db repair` here mends TALVERON.DAT and keeps every record it can, "
       "or says which files hold which version of them\n"},
      {"ReadOnlyZipFileStops",
       [](data::MemoryFileSystem& f) {
         // The files are sound, but the program needs to write to them, so an open that is refused
         // for writing stops it. 'y' and Enter leave the window up before Ctrl-Esc ends the
         // program.
         write_sample_files(f);
         f.set_read_only("TALVERON.DAT", true);
       },
       {'y', kEnter, kCtrlEsc},
       End::kStopWindow,
       "'Cannot Open TALVERON.DAT - Error: FILE OPENED",
       "",
       kAllFiles,
       {},
       "talveron: Cannot Open TALVERON.DAT - Error: FILE OPENED READ-ONLY\n"
       "talveron: opening TALVERON.DAT: Permission denied\n"
       "talveron: Talveron writes to TALVERON.DAT and its key files: check the permissions of "
       "the files and the directory\n"},
      {"ZipFileInUseStops",
       // Another process writes the set: it holds the lock for as long as this test runs.
       [held = std::make_shared<std::unique_ptr<data::FileLock>>()](data::MemoryFileSystem& f) {
         // The lock is kept through a shared_ptr because std::function needs a callable that can
         // be copied, and a captured unique_ptr could not be. The copies of this setup share the
         // one lock, which therefore outlives the call and is still held when the program tries to
         // open the files.
         write_sample_files(f);
         *held = f.lock("TALVERON.LOCK", data::LockKind::kExclusive).value;
       },
       {kEsc},
       End::kStopWindow,
       "'Cannot Open TALVERON.DAT - Error: FILE IN USE",
       "",
       kAllFiles,
       {},
       "talveron: Cannot Open TALVERON.DAT - Error: FILE IN USE\n"
       "talveron: TALVERON.LOCK is held by another process\n"
       "talveron: another Talveron or talveron-db is using these files: try again when it has "
       "ended\n"},
      {"ReadOnlyStatesFileStops",
       [](data::MemoryFileSystem& f) {
         // TALVERON.DAT is left writable here, so the stop must name STATES.DAT.
         write_sample_files(f);
         f.set_read_only("STATES.DAT", true);
       },
       {kEsc},
       End::kStopWindow,
       "'Cannot Open STATES.DAT - Error: FILE OPENED R",
       "",
       kAllFiles,
       {},
       "talveron: Cannot Open STATES.DAT - Error: FILE OPENED READ-ONLY\n"
       "talveron: opening STATES.DAT: Permission denied\n"
       "talveron: Talveron writes to STATES.DAT and its key files: check the permissions of the "
       "files and the directory\n"},
  };
}

// googletest finds this by argument lookup and prints the case's name in failures instead of the
// raw bytes of the struct.
void PrintTo(const StartupCase& c, std::ostream* out) { *out << c.name; }

class StartupTest : public ::testing::TestWithParam<StartupCase> {};

// Runs one case from fixture to exit and checks it in three stages: how the program ended and what
// was on the screen at each key, what row 25 showed during the run, and which files are there once
// the program has let go of them.
TEST_P(StartupTest, EndsAsItShould) {
  const StartupCase& c = GetParam();
  ProgramRun run;
  c.setup(run.files);
  const Outcome outcome = run.run(c.keys);

  if (c.end == End::kNormally) {
    EXPECT_TRUE(outcome.ended_normally);
    // The first key was taken in the menu, the last one on the credits screen.
    ASSERT_EQ(run.keyboard.at_key.size(), c.keys.size());
    // The menu is recognised by one of its items, 28 characters from column 28.
    EXPECT_EQ(row_text(run.keyboard.at_key.front(), 13, 28, 28), "Find Zip Code within a State")
        << describe(run.keyboard.at_key.front());
    // The credits must have replaced the menu by the last key; their row 8 is different from the
    // menu's.
    EXPECT_NE(row_text(run.keyboard.at_key.back(), 8), row_text(run.keyboard.at_key.front(), 8));
  } else {
    // An ASSERT, because the next line reads the optional, which must hold a value.
    ASSERT_TRUE(outcome.exit_status.has_value()) << "the program went past the stop window";
    EXPECT_EQ(*outcome.exit_status, 0);
    // Compared whole, so the uncut message, the reason and the advice must match to the last
    // newline, while the window shows just the cut message.
    EXPECT_EQ(outcome.farewell, c.farewell);
    // Every key was taken in the stop window: other keys beep, Enter shows it again.
    ASSERT_EQ(run.keyboard.at_key.size(), c.keys.size());
    for (const platform::Frame& frame : run.keyboard.at_key) {
      EXPECT_EQ(differences(ExpectedScreen().text(13, 18, c.stop_message), shown(frame)), "")
          << describe(frame);
      EXPECT_EQ(row_text(frame, 13, 18 + static_cast<int>(c.stop_message.size()),
                         64 - 18 - static_cast<int>(c.stop_message.size())),
                std::string(64 - 18 - c.stop_message.size(), ' '))
          << "nothing after the message";
    }
  }

  // The rebuild message is on row 25 while the keys are rebuilt, and gone afterwards.
  bool rebuilt_seen = false;
  // Goes through the frames given to the display, not those at the keys: no key is taken during a
  // rebuild, so at_key would miss the message when the rebuild succeeds.
  for (const platform::Frame& frame : run.log.frames) {
    const std::string row25 = row_text(frame, 25);
    if (row25.find("REBUILDING") == std::string::npos) continue;
    rebuilt_seen = true;
    const std::string message = "REBUILDING KEY FILES FOR " + c.rebuilt;
    // The column of the centred message. For TALVERON.DAT it has 25 + 12 = 37 characters: 1 + 44 /
    // 2 = 23. For STATES.DAT it has 35: 1 + 46 / 2 = 24.
    const int col = 1 + static_cast<int>(80 - message.size() + 1) / 2;
    ExpectedScreen expected;
    expected.text(25, 1, std::string(static_cast<std::size_t>(col - 1), ' '))
        .text(25, col, message)
        .attributes(25, 1, 1, 80, 0x70);
    EXPECT_EQ(differences(expected, shown(frame)), "") << describe(frame);
  }
  // Checks both ways: an expected rebuild must have been seen, and a case that names no file must
  // not have shown one.
  EXPECT_EQ(rebuilt_seen, !c.rebuilt.empty());
  // A rebuild that failed leaves its message under the stop window.
  if (!run.keyboard.at_key.empty() && c.end == End::kNormally) {
    EXPECT_EQ(row_text(run.keyboard.at_key.front(), 25).find("REBUILDING"), std::string::npos);
  }

  run.ctx.reset();  // closes the files
  for (const std::string& name : c.files_after) EXPECT_TRUE(run.files.exists(name)) << name;
  for (const std::string& name : c.files_missing) EXPECT_FALSE(run.files.exists(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Branches, StartupTest, ::testing::ValuesIn(startup_cases()),
                         [](const auto& param) { return param.param.name; });

// Two repairs in one start: a ZIP key file is missing and is rebuilt, and the states file is
// missing with its key file and is created. The files are then opened again on their own to see
// what was left on disk.
TEST(StartupRebuild, RebuiltKeysAreConsistentAndCreatedStatesFileIsEmpty) {
  ProgramRun run;
  write_zip_file(run.files, sample_zips());
  run.files.remove("TALVERON.STATEKEY");
  ASSERT_TRUE(run.run({keys::kEsc, 'x'}).ended_normally);
  // Closes the program's files first, since the test opens the same sets itself below.
  run.ctx.reset();

  data::LastError error;
  data::KeyedFile zip(data::zip_declaration(), run.files, error);
  zip.open();
  EXPECT_EQ(error.code(), data::error::kNone);
  // A clean open is not enough: check() compares the rebuilt keys with the records.
  EXPECT_TRUE(zip.check().problems.empty());
  data::KeyedFile sta(data::sta_declaration(), run.files, error);
  sta.open();
  EXPECT_EQ(error.code(), data::error::kNone);
  // Starts at the beginning of the key order, so being at the end at once means that there is no
  // record.
  sta.set(data::sta::kAbbKey);
  EXPECT_TRUE(sta.eof());
}

// A file laid out for other records is not a matter for the stop window: the exception leaves
// run() and must name the file.
TEST(StartupForeignLayout, EndsTheProgramWithAPlainMessage) {
  ProgramRun run;
  write_state_file(run.files, sample_states());
  // STATES.DAT is a sound file with a valid header, so what is wrong with this copy is its record
  // layout and not damage.
  run.files.set_contents("TALVERON.DAT", run.files.contents("STATES.DAT"));
  try {
    // No keys are typed, as none should be asked for before the exception.
    run.run({});
    FAIL() << "a foreign layout must end the program";
  } catch (const data::LayoutMismatch& mismatch) {
    EXPECT_NE(std::string(mismatch.what()).find("TALVERON.DAT"), std::string::npos)
        << mismatch.what();
  }
  EXPECT_TRUE(run.keyboard.at_key.empty());
}

// A crash after an ADD leaves the key files stale; start-up rebuilds them as if they were
// missing, and the record the ADD reported written is there.
TEST(StartupAfterCrash, StaleKeysAreRebuiltAndNoRecordIsLost) {
  ProgramRun run;
  write_sample_files(run.files);
  {
    // A file system of its own over the same memory files, so that arming it leaves the one the
    // program uses later untouched. It is declared before zip and so destroyed after it: whatever
    // zip does on its way out still passes through it.
    data::FaultyFileSystem faulty(run.files);
    data::LastError error;
    data::KeyedFile zip(data::zip_declaration(), faulty, error);
    zip.open();
    ASSERT_EQ(error.code(), data::error::kNone);
    zip.clear();
    zip.set_field(data::zip::kCity, "Crashville");
    zip.set_field(data::zip::kState, "ZZ");
    zip.set_field(data::zip::kZip, "99999");
    zip.add();
    // The ADD must have reported success before the crash is armed; the test is about a record the
    // user was told is written.
    ASSERT_EQ(error.code(), data::error::kNone);
    // Armed after the ADD, so it strikes when zip is closed at the end of this scope, and the key
    // files are never made current.
    faulty.crash_at_call(1);  // the machine stops before the files are closed
  }
  // Follows the scope's end, so that the files have already been through the failed close when the
  // crash is applied to them.
  run.files.crash();

  ASSERT_TRUE(run.run({keys::kEsc, 'x'}).ended_normally);
  bool rebuilt = false;
  for (const platform::Frame& frame : run.log.frames) {
    rebuilt |= scripted::row_text(frame, 25).find("REBUILDING KEY FILES FOR TALVERON.DAT") !=
               std::string::npos;
  }
  EXPECT_TRUE(rebuilt);

  // run.ctx still has the files open after the body returned, so the record is looked up by its
  // ZIP code through the program's own file and the rebuilt key.
  run.ctx->zip.set_field(data::zip::kZip, "99999");
  run.ctx->zip.get_by_key(data::zip::kZipKey);
  EXPECT_EQ(run.ctx->last_error.code(), data::error::kNone);
  // Fields come back padded with blanks to their full width, 20 for the city.
  EXPECT_EQ(run.ctx->zip.field(data::zip::kCity), "Crashville          ");
}

// Files of an earlier version carry no session number: zeros where it would be.
void forget_sessions(data::MemoryFileSystem& f) {
  std::vector<std::uint8_t> bytes = f.contents("TALVERON.DAT");
  // In the data file the eight bytes 504 to 511 are cleared together.
  std::fill(bytes.begin() + 504, bytes.begin() + 512, 0);
  f.set_contents("TALVERON.DAT", bytes);
  for (const char* key : {"TALVERON.STATEKEY", "TALVERON.ZIPKEY", "TALVERON.CITYKEY"}) {
    bytes = f.contents(key);
    std::fill(bytes.begin() + 504, bytes.begin() + 508, 0);
    // In a key file the header's bytes 508 to 511 hold a checksum of the 508 before them. It is
    // worked out again after the session number is cleared; with the old one the file would count
    // as damaged and stop the program for another reason.
    data::store_u32(&bytes[508], data::crc32c({bytes.data(), 508}));
    f.set_contents(key, bytes);
  }
}

// The ZIP codes the file holds, in ZIP order.
std::vector<std::string> zip_codes(data::MemoryFileSystem& f) {
  // Opens the set itself, so the program must have closed it. It also checks the keys against the
  // records, which lets callers compare the list and know that the set is consistent.
  data::LastError error;
  data::KeyedFile zip(data::zip_declaration(), f, error);
  zip.open();
  EXPECT_EQ(error.code(), data::error::kNone) << error.detail();
  EXPECT_TRUE(zip.check().problems.empty());
  std::vector<std::string> codes;
  zip.set(data::zip::kZipKey);
  // next() reports the end of the file as an error, which ends the loop. Another failure would end
  // it too, and the short list would then fail the caller's comparison.
  for (zip.next(); !error.failed(); zip.next()) codes.emplace_back(zip.field(data::zip::kZip));
  return codes;
}

// A clean TALVERON.DAT beside key files of another session. Key files written after it hold
// what it lacks: start-up stops and changes nothing. Key files older than it are rebuilt from
// it, as they always were; so are files that carry no session number, whatever their stamps.
TEST(StartupWithFilesOfTwoSessions, RebuildsOnlyKeysOlderThanTheRecords) {
  // In ZIP order, as zip_codes() returns them.
  const std::vector<std::string> sample = {"00501", "00601", "01001", "78701", "84070", "95112"};
  std::vector<std::string> with_added = sample;
  // The added code sorts after "01001" and before "78701", hence index 3.
  with_added.insert(with_added.begin() + 3, "06470");
  struct Case {
    const char* name;
    std::function<void(data::MemoryFileSystem&)> setup;
    bool stops;
    // Whether the row 25 message must appear; a case that stops must not show it.
    bool rebuilds;
    std::vector<std::string> codes_after;  // when it does not stop
  } cases[] = {
      {"keys of a later session", restore_older_zip_file, true, false, {}},
      {"keys of an earlier session",
       [](data::MemoryFileSystem& f) {
         // The reverse of restore_older_zip_file: the key files are saved, the later session runs,
         // and the old key files go back. The records are then at session 2 and the keys at
         // session 1, so a rebuild loses nothing and the added code must be in the result.
         write_sample_files(f);
         std::map<std::string, std::vector<std::uint8_t>> keys;
         for (const char* k : {"TALVERON.STATEKEY", "TALVERON.ZIPKEY", "TALVERON.CITYKEY"})
           keys[k] = f.contents(k);
         add_in_a_later_session(f);
         for (const auto& [name, bytes] : keys) f.set_contents(name, bytes);
       },
       false, true, with_added},
      {"earlier-version files, current",
       [](data::MemoryFileSystem& f) {
         // Files that agree with each other open as they are, though they carry no session number:
         // its absence alone must not cause a rebuild.
         write_sample_files(f);
         forget_sessions(f);
       },
       false, false, sample},
      {"earlier-version files of two sessions",
       [](data::MemoryFileSystem& f) {
         // The same mixture as the first case, but without session numbers nothing tells that the
         // keys are newer. They are rebuilt from the older records, so the expected codes are the
         // sample without the added one. The numbers are cleared last, since the later session has
         // to run first.
         write_sample_files(f);
         const std::vector<std::uint8_t> backup = f.contents("TALVERON.DAT");
         add_in_a_later_session(f);
         f.set_contents("TALVERON.DAT", backup);
         forget_sessions(f);
       },
       false, true, sample},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    c.setup(run.files);
    std::map<std::string, std::vector<std::uint8_t>> before;
    // Taken after the setup and before the program starts, so a difference found later is the
    // program's doing.
    for (const std::string& name : run.files.list()) before[name] = run.files.contents(name);
    // The same keys serve both endings. In a stopping case Esc ends the program in the stop window
    // and 'x' stays unread; otherwise Esc leaves the menu and 'x' the credits.
    const Outcome outcome = run.run({keys::kEsc, 'x'});
    EXPECT_EQ(outcome.exit_status.has_value(), c.stops);
    bool rebuilt = false;
    for (const platform::Frame& frame : run.log.frames) {
      rebuilt |= row_text(frame, 25).find("REBUILDING") != std::string::npos;
    }
    EXPECT_EQ(rebuilt, c.rebuilds);
    // Closes the files before they are compared or opened again, so changes made at close are
    // caught as well.
    run.ctx.reset();
    if (c.stops) {
      for (const auto& [name, bytes] : before) {
        // Byte for byte, so a rewritten header or session number would count as a change too.
        EXPECT_EQ(run.files.contents(name), bytes) << name << " changed";
      }
    } else {
      EXPECT_EQ(zip_codes(run.files), c.codes_after);
    }
  }
}

}  // namespace
}  // namespace talveron::app::testing
