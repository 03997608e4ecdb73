// check, rebuild, and how the command ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>

#include "context/version.h"
#include "data/declarations.h"
#include "data/errors.h"
#include "data/fs/posix_file_system.h"
#include "data/keyed_file.h"
#include "tests/tools/tool_fixture.h"
#include "tools/talveron-db/cli.h"
#include "tools/talveron-db/failure_text.h"
#include "tools/talveron-db/io_meter.h"

namespace talveron::dbtool {
namespace {

// Damages the files of a small database on disk and checks what check, rebuild, repair, export and
// find then say, return and leave behind. Tests start from the same imported rows and mostly work
// through run(), which hands back exit status, output and error output. The table-driven damage
// tests import afresh with --replace before each case, damage the files, and only then run the
// commands, so no case inherits the harm of the one before. Snapshots and exports taken around the
// damage show whether a command changed files or brought the records back. One test opens
// data::KeyedFile itself, to count the bytes it moves.
class Maintenance : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // The two spellings of Austin stand on either side of Sandy, so record order (78701, 84070,
    // 78702) differs from city order (78701, 78702, 84070) and an export shows which of the two it
    // followed.
    write_file("zips.csv", "city,state,zip\nAustin,TX,78701\nSandy,UT,84070\nAUSTIN,TX,78702\n");
    write_file("states.csv", "abb,name\nTX,Texas\nUT,Utah\n");
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with half a
    // set.
    ASSERT_EQ(run({"import", "zips", path("zips.csv")}).status, 0);
    ASSERT_EQ(run({"import", "states", path("states.csv")}).status, 0);
  }
};

TEST_F(Maintenance, CheckPassesOnFreshFiles) {
  RunResult checked = run({"check"});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out,
            "TALVERON.DAT: 3 records, 3 keys: consistent\n"
            "STATES.DAT: 2 records, 1 key: consistent\n");
  EXPECT_EQ(checked.err, "");
}

TEST_F(Maintenance, CheckFindsEachFlawAndRebuildRepairsKeys) {
  // City order ignores case and leaves equal names in record order: by plain bytes AUSTIN would
  // come first, since 'U' (0x55) is below 'u' (0x75).
  const std::string zips_by_city =
      "city,state,zip\nAustin,TX,78701\nAUSTIN,TX,78702\nSandy,UT,84070\n";
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::string problem;  // part of check's error output
  } cases[] = {
      {"missing key file", [&] { std::remove(path("TALVERON.CITYKEY").c_str()); },
       "TALVERON.DAT: TALVERON.CITYKEY is missing (run talveron-db rebuild)\n"},
      {"missing and damaged key files",
       [&] {
         // Two files missing and one damaged make the message group the names by fault, each group
         // with a verb of its own number ("are missing", "is damaged").
         std::remove(path("TALVERON.CITYKEY").c_str());
         std::remove(path("TALVERON.ZIPKEY").c_str());
         write_file("TALVERON.STATEKEY", "not a key file");
       },
       "TALVERON.DAT: TALVERON.ZIPKEY and TALVERON.CITYKEY are missing and TALVERON.STATEKEY is "
       "damaged (run talveron-db rebuild)\n"},
      {"stale key files",
       [&] {
         // The key files of an earlier import of other rows, beside the current data file.
         write_file("other.csv", "city,state,zip\nZ,ZZ,99999\n");
         // An ASSERT inside a lambda returns from the lambda only: the test is marked as failed,
         // but the loop below still carries on with this case.
         ASSERT_EQ(run({"import", "zips", path("other.csv"), "--replace"}).status, 0);
         auto other = snapshot();
         ASSERT_EQ(run({"import", "zips", path("zips.csv"), "--replace"}).status, 0);
         // Only the key files go back, while TALVERON.DAT stays that of the second import. Each
         // file is whole by itself; what is wrong is that they do not belong together.
         for (const auto& name : key_files("TALVERON.DAT")) write_file(name, other[name]);
       },
       "TALVERON.DAT: the key files are out of date with the records (run talveron-db "
       "rebuild)\n"},
      {"damaged key page",
       [&] {
         // The first page follows the header, padded to one 4096-byte page.
         std::string bytes = read_file("TALVERON.ZIPKEY");
         // The loop below writes bytes 4100 to 4199, and indexing a string past its end is
         // undefined, so the size is made sure of first.
         ASSERT_GT(bytes.size(), 4200u);
         // Byte 4100 is the fifth of the page that starts at 4096. The header page stays as it
         // was, so this case reaches damage that the headers alone do not show.
         for (std::size_t i = 4100; i < 4200; ++i) bytes[i] = static_cast<char>(0xA5);
         write_file("TALVERON.ZIPKEY", bytes);
       },
       "TALVERON.DAT: "},
      {"damaged key header",
       [&] {
         std::string bytes = read_file("STATES.ABBKEY");
         bytes[3] = 'X';
         write_file("STATES.ABBKEY", bytes);
       },
       "STATES.DAT: STATES.ABBKEY is damaged (run talveron-db rebuild)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are imported anew because the cases damage one or the other, and the expected
    // rebuild output and export rest on exactly these rows.
    ASSERT_EQ(run({"import", "zips", path("zips.csv"), "--replace"}).status, 0);
    ASSERT_EQ(run({"import", "states", path("states.csv"), "--replace"}).status, 0);
    c.damage();
    RunResult checked = run({"check"});
    EXPECT_EQ(checked.status, 1);
    // A search rather than a comparison of the whole text, since the damaged page's case fixes
    // only how its line begins and other lines may stand around it.
    EXPECT_NE(checked.err.find("talveron-db: " + c.problem), std::string::npos) << checked.err;
    EXPECT_EQ(checked.err.find("must be rebuilt"), std::string::npos)
        << "said twice: " << checked.err;
    // The records are sound, so a rebuild mends the set, and check says so.
    EXPECT_NE(checked.err.find("run talveron-db rebuild"), std::string::npos) << checked.err;
    // Repair is for damaged records. With sound records and bad keys, naming it would send the
    // user to the wrong command; the test of damaged records below checks the opposite.
    EXPECT_EQ(checked.err.find("repair"), std::string::npos) << checked.err;

    RunResult rebuilt = run({"rebuild"});
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.err;
    // Rebuild takes both data files, also the one whose keys were sound, so the output is the same
    // in each case.
    EXPECT_EQ(rebuilt.out, "TALVERON.DAT: key files rebuilt\nSTATES.DAT: key files rebuilt\n");
    RunResult after = run({"check"});
    EXPECT_EQ(after.status, 0) << after.err;
    // An export by city walks the rebuilt keys, so it shows that they lead to the right records in
    // the right order, beyond check's own verdict.
    EXPECT_EQ(run({"export", "zips", "--by", "city"}).out, zips_by_city);
  }
}

// Damaged records: check names them, rebuild refuses without changing a byte, an export in
// record order fails instead of coming out short, and repair restores every record from the
// key files.
TEST_F(Maintenance, DamagedRecordsAreNamedKeptAndRepaired) {
  std::string rows = "city,state,zip\n";
  // Record i has ZIP code 43000 + i, so each ZIP code is unique, while the 17 city names repeat 17
  // or 18 times and the state is the same in all 300: keys with few, many and no duplicates.
  for (int i = 1; i <= 300; ++i)
    rows += "Town " + std::to_string(i % 17) + ",OH," + std::to_string(43000 + i) + "\n";
  write_file("many.csv", rows);
  constexpr std::size_t kSlot = 32;
  // Record numbers count from 1 and the slots follow a 512-byte header, so flip(150) changes byte
  // 512 + 149 * 32 + 4 = 5284, the fifth of that slot. The XOR turns over a single bit and leaves
  // the file's length alone.
  auto flip = [&](int number) {
    std::string bytes = read_file("TALVERON.DAT");
    bytes[512 + (number - 1) * kSlot + 4] ^= 0x01;
    write_file("TALVERON.DAT", bytes);
  };
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::string named;     // in check's and rebuild's error output
    std::string restored;  // in repair's output
    // Taken from named unless a case gives its own, which works because members are initialized in
    // the order declared: this one must stay after named.
    std::string rebuild_named = named;
  } cases[] = {
      {"a flipped bit in the middle", [&] { flip(150); }, "record 150 is damaged",
       "record 150 restored from TALVERON.STATEKEY, TALVERON.ZIPKEY and TALVERON.CITYKEY"},
      {"a damaged last slot", [&] { flip(300); }, "record 300 is damaged",
       "record 300 restored from"},
      {"a data file cut short by 100 records",
       [&] {
         std::string bytes = read_file("TALVERON.DAT");
         // Keeps 512 + 200 * 32 = 6912 bytes, so records 201 to 300 are gone while the header
         // still counts 300. Repair is expected to sum up 80 of those 100 as "80 more" instead of
         // giving each a line.
         bytes.resize(512 + 200 * kSlot);
         write_file("TALVERON.DAT", bytes);
       },
       "holds records up to number 200, but its header says 300", "and 80 more records restored"},
      {"two damaged slots and a lost key file",
       [&] {
         flip(7);
         flip(8);
         // Without this key file, the ZIP codes of records 7 and 8 have to come from the two key
         // files that are left, since the export after the repair must equal the one before the
         // damage.
         std::remove(path("TALVERON.ZIPKEY").c_str());
       },
       "record 8 is damaged", "record 8 restored from TALVERON.STATEKEY and",
       "records 7 and 8 are damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run({"import", "zips", path("many.csv"), "--replace"}).status, 0);
    // Taken before the damage, as the reference that the export after repair is held against.
    const std::string exported = run({"export", "zips"}).out;
    c.damage();
    // Taken after the damage and before check, so the comparison below covers check as well as the
    // refused rebuild.
    const auto damaged = snapshot();

    RunResult checked = run({"check"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.err.find(c.named), std::string::npos) << checked.err;
    // A rebuild would refuse: check sends the user to repair, and only there.
    EXPECT_NE(checked.err.find("run talveron-db repair"), std::string::npos) << checked.err;
    // Holds for the lost key file too: as long as records are damaged, advice to rebuild would
    // lead to a refusal.
    EXPECT_EQ(checked.err.find("run talveron-db rebuild"), std::string::npos) << checked.err;
    RunResult rebuilt = run({"rebuild"});
    EXPECT_EQ(rebuilt.status, 1);
    EXPECT_NE(rebuilt.err.find(c.rebuild_named), std::string::npos) << rebuilt.err;
    EXPECT_NE(rebuilt.err.find("talveron-db repair"), std::string::npos) << rebuilt.err;
    EXPECT_EQ(snapshot(), damaged) << "rebuild changed the files";
    // Has to come before the repair, after which the same export succeeds.
    RunResult in_order = run({"export", "zips"});
    EXPECT_EQ(in_order.status, 1) << "an export that silently lacks records";

    RunResult repaired = run({"repair"});
    EXPECT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_NE(repaired.out.find(c.restored), std::string::npos) << repaired.out;
    EXPECT_EQ(run({"check"}).status, 0);
    EXPECT_EQ(run({"export", "zips"}).out, exported);
  }
}

// A data file that runs on for gigabytes of zeros after its last record (`truncate -s +8G`,
// which takes no room on the disk): opening it, as the program does, reads its header, the key
// files' headers and one stretch after the last record, and check reads the records and the key
// files, none of the zeros after them.
TEST_F(Maintenance, ASparseStretchAfterTheLastRecordIsNotRead) {
  std::string rows = "city,state,zip\n";
  for (int i = 1; i <= 3000; ++i)
    rows += "Town " + std::to_string(i % 17) + ",OH," + std::to_string(40000 + i) + "\n";
  write_file("many.csv", rows);
  ASSERT_EQ(run({"import", "zips", path("many.csv"), "--replace"}).status, 0);
  // Summed before the data file is lengthened, so the bound on check's reading further down does
  // not include the 8 GiB.
  std::int64_t set_bytes = 0;
  for (const char* name :
       {"TALVERON.DAT", "TALVERON.STATEKEY", "TALVERON.ZIPKEY", "TALVERON.CITYKEY"}) {
    set_bytes += static_cast<std::int64_t>(std::filesystem::file_size(path(name)));
  }
  const std::uintmax_t records_end = std::filesystem::file_size(path("TALVERON.DAT"));
  // The braces make the shift one of std::uintmax_t; 8 << 30 does not fit a 32-bit int. Growing a
  // file with resize_file makes the new part read as zeros.
  std::filesystem::resize_file(path("TALVERON.DAT"), records_end + (std::uintmax_t{8} << 30));

  data::PosixFileSystem disk(dir_);
  // The meter stands between KeyedFile and the disk, so the bytes moved can be read off it; run()
  // reports only status and text.
  IoMeter meter(disk);
  data::LastError error;
  {
    data::KeyedFile zip(data::zip_declaration(), meter, error);
    zip.open();
    ASSERT_EQ(error.code(), data::error::kNone) << error.detail();
    // The added zeros would make room for 2^33 / 32 = 268435456 more slots, so the highest number
    // cannot be taken from the file's length.
    EXPECT_EQ(zip.highest_record_number(), 3000);
  }
  // One 512-byte header for the data file and one for each of its three key files, 2048 bytes in
  // all.
  constexpr std::int64_t kHeaders = 512 * 4;
  // What opening reads from the last record on: one growth step of empty slots (64 KiB) after
  // it, as many as the file can hold past its last record, so that a few slots zeroed by damage
  // cannot hide records that follow them.
  constexpr std::int64_t kStretch = 32 + (64 << 10);
  // The bound is 2048 + 32 + 65536 = 67616 bytes, however long the file is; reading on through the
  // zeros would break it at once.
  EXPECT_LE(meter.moved(), kHeaders + kStretch);
  // The meter keeps a running total, so what opening took is set aside here and subtracted after
  // the second pass.
  const std::int64_t opening = meter.moved();
  {
    data::KeyedFile zip(data::zip_declaration(), meter, error);
    zip.open_for_reading();
    ASSERT_EQ(error.code(), data::error::kNone) << error.detail();
    EXPECT_TRUE(zip.check().problems.empty());
  }
  // The second pass opens the files again and then checks them: it may cost one more opening plus
  // the whole set read once.
  EXPECT_LE(meter.moved() - opening, opening + set_bytes);
  RunResult checked = run({"check"});
  EXPECT_EQ(checked.status, 0) << checked.err;
}

// Files of two versions, or a data file that holds none: what repair says, what each choice
// keeps (always one whole version, record for record), and a consistent set afterwards.
TEST_F(Maintenance, RepairKeepsOneVersionOfTheRecords) {
  std::string rows = "city,state,zip\n";
  for (int i = 1; i <= 300; ++i)
    rows += "Town " + std::to_string(i % 17) + ",OH," + std::to_string(43000 + i) + "\n";
  write_file("many.csv", rows);
  // Two records against 300, with other towns and another state, so the counts and the export both
  // tell which version was kept.
  const std::string few = "city,state,zip\nElsewhere,TX,75001\nOther Place,TX,75002\n";
  write_file("few.csv", few);
  // The ZIP-code files after `import zips few.csv` over the set (in a directory of their own):
  // the session after the set's.
  const auto imported_over = [&] {
    // Beside the test's directory, not inside it, so the import here leaves the set under test
    // alone.
    const std::string other = dir_ + "-other";
    std::filesystem::create_directory(other);
    // The present files are copied over first because the new import has to follow on from them to
    // get the next session number.
    for (const auto& [name, bytes] : snapshot()) {
      std::filesystem::copy_file(path(name), other + "/" + name);
    }
    std::ostringstream out, err;
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in a
    // lambda that returns a map.
    EXPECT_EQ(run_cli({"-C", other, "import", "zips", path("few.csv"), "--replace"}, out, err), 0);
    std::map<std::string, std::string> files;
    for (const char* name :
         {"TALVERON.DAT", "TALVERON.STATEKEY", "TALVERON.ZIPKEY", "TALVERON.CITYKEY"}) {
      std::ifstream in(other + "/" + name, std::ios::binary);
      files[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::remove_all(other);
    return files;
  };
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> said;  // lines or parts of lines of the output
    std::string exported;           // after it, or empty: the files as they were damaged
  };
  std::string before;  // the records as imported
  // The first case names sessions 2 and 3: SetUp's import is session 1, the loop's is 2 and the
  // one made over it is 3. Later cases come after further imports, so a case that names session
  // numbers has to stay first.
  const Case cases[] = {
      {"another set's data file copied in",
       [&] { write_file("TALVERON.DAT", imported_over().at("TALVERON.DAT")); },
       {"repair"},
       1,
       {"TALVERON.DAT: the files hold 2 versions of the records:\n", "): TALVERON.DAT, 2 records\n",
        "): TALVERON.STATEKEY, TALVERON.ZIPKEY and TALVERON.CITYKEY, 300 records\n",
        "`talveron-db repair --from-data` would keep session 3: 2 records\n",
        "`talveron-db repair --from-keys` would keep session 2: 300 records\n",
        "talveron-db: TALVERON.DAT: its files hold 2 versions of the records, so repair "
        "changed nothing until told which to keep\n"},
       ""},
      {"another set's data file copied in, then --from-keys",
       [&] { write_file("TALVERON.DAT", imported_over().at("TALVERON.DAT")); },
       {"repair", "--from-keys"},
       0,
       {"300 records: kept\n", "2 records: given up\n",
        "TALVERON.DAT: repaired: 300 records, 300 restored from the key files, 0 lost\n"},
       "before"},
      {"another set's data file copied in, then --from-data",
       [&] { write_file("TALVERON.DAT", imported_over().at("TALVERON.DAT")); },
       {"repair", "--from-data"},
       0,
       {"2 records: kept\n", "TALVERON.DAT: repaired: 2 records, 0 restored"},
       few},
      {"an import killed after renaming its data file, then its journal damaged",
       [&] {
         std::map<std::string, std::string> files = imported_over();
         std::string journal = "TALVCOMMIT 1\n";
         for (const auto& [name, bytes] : files) {
           const std::string temporary = name + ".00000000000000cd.tmp";
           // The new data file already has its final name, while the new key files still have
           // their temporary ones. The old key files stay in place, so the set holds 2 records in
           // its data file and 300 in its keys, and plain repair is expected to choose the newer
           // data.
           write_file(name == "TALVERON.DAT" ? name : temporary, bytes);
           journal += "rename " + temporary + " " + name + "\n";
         }
         write_file("TALVERON.COMMIT", journal + "check 00000000\n");
       },
       {"repair"},
       0,
       {"TALVERON.DAT: TALVERON.COMMIT: damaged; the commit it recorded could not be finished",
        "): TALVERON.DAT, 2 records: kept\n", "300 records: given up\n"},
       few},
      {"10 KiB of random bytes after the last record",
       [&] {
         std::string bytes = read_file("TALVERON.DAT");
         // The standard fixes the sequence mt19937 gives for a seed, so the bytes are the same on
         // each run and platform.
         std::mt19937 rng(5);
         // 10240 bytes are 320 slots of 32 bytes, the count the expected message gives. The cast
         // keeps the low eight bits of each draw.
         for (int i = 0; i < 10240; ++i) bytes += static_cast<char>(rng());
         write_file("TALVERON.DAT", bytes);
       },
       {"repair"},
       0,
       {"TALVERON.DAT: the 10240 bytes after its last record, number 300, hold no record (320 "
        "slots that something other than Talveron wrote): cut off\n",
        "TALVERON.DAT: repaired: 300 records, 0 restored from the key files, 0 lost\n"},
       "before"},
      {"a bit flipped in the first byte of the data file",
       [&] {
         std::string bytes = read_file("TALVERON.DAT");
         // The first byte belongs to the header and the slots are untouched, which is why the
         // expected output has 300 records and 0 restored.
         bytes[0] ^= 1;
         write_file("TALVERON.DAT", bytes);
       },
       {"repair"},
       0,
       {"TALVERON.DAT: its header is damaged; its records were read without it\n",
        "TALVERON.DAT: repaired: 300 records, 0 restored"},
       "before"},
      {"the data file cut to nothing",
       [&] { write_file("TALVERON.DAT", ""); },
       {"repair"},
       0,
       {"TALVERON.DAT: empty: it holds no record\n",
        "TALVERON.DAT: every record taken from TALVERON.STATEKEY, TALVERON.ZIPKEY and "
        "TALVERON.CITYKEY\n",
        "TALVERON.DAT: repaired: 300 records, 300 restored from the key files, 0 lost\n"},
       "before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run({"import", "zips", path("many.csv"), "--replace"}).status, 0);
    // Filled in here, after the import and before the damage; when the table of cases was built
    // there was no export to put in it.
    before = run({"export", "zips"}).out;
    c.damage();
    const auto damaged = snapshot();
    const RunResult repaired = run(c.args);
    EXPECT_EQ(repaired.status, c.status) << repaired.err;
    // Both streams are joined, as a case may expect parts of the report and of the error line
    // together.
    const std::string said = repaired.out + repaired.err;
    for (const std::string& part : c.said) {
      EXPECT_NE(said.find(part), std::string::npos) << part << " not in:\n" << said;
    }
    // Where repair declines to choose, each file of the ZIP-code set must hold the bytes it had
    // after the damage. The prefix passes over the states and the CSV files, and the continue
    // skips the export and check, which expect a mended set.
    if (c.exported.empty()) {
      for (const auto& [name, bytes] : damaged) {
        if (name.starts_with("TALVERON.")) {
          EXPECT_EQ(read_file(name), bytes) << name;
        }
      }
      continue;
    }
    // The word "before" in a case stands for the export taken in this round; other text is the
    // expected export itself.
    EXPECT_EQ(run({"export", "zips"}).out, c.exported == "before" ? before : c.exported);
    const RunResult checked = run({"check"});
    EXPECT_EQ(checked.status, 0) << checked.err;
  }
}

TEST_F(Maintenance, StaleKeysStopExportByKeyButNotInRecordOrder) {
  // Losing one key file stops only what reads keys: the export in record order below needs the
  // data file alone and succeeds with the same set.
  std::remove(path("TALVERON.STATEKEY").c_str());
  RunResult by_key = run({"export", "zips", "--by", "state"});
  EXPECT_EQ(by_key.status, 1);
  EXPECT_EQ(by_key.err,
            "talveron-db: the key files of TALVERON.DAT must be rebuilt before an export --by: run "
            "talveron-db rebuild\n");
  RunResult in_order = run({"export", "zips"});
  EXPECT_EQ(in_order.status, 0) << in_order.err;
  EXPECT_EQ(in_order.out, "city,state,zip\nAustin,TX,78701\nSandy,UT,84070\nAUSTIN,TX,78702\n");
}

TEST_F(Maintenance, MissingDataFileFailsCheckAndRebuild) {
  std::remove(path("STATES.DAT").c_str());
  RunResult checked = run({"check"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.err.find("talveron-db: STATES.DAT: the file is missing\n"), std::string::npos)
      << checked.err;
  // One missing data file does not end the run: the other is still checked and, below, rebuilt,
  // though the status is 1 both times.
  EXPECT_NE(checked.out.find("TALVERON.DAT: 3 records, 3 keys: consistent"), std::string::npos);
  RunResult rebuilt = run({"rebuild"});
  EXPECT_EQ(rebuilt.status, 1);
  EXPECT_EQ(rebuilt.out, "TALVERON.DAT: key files rebuilt\n");
  EXPECT_EQ(rebuilt.err, "talveron-db: STATES.DAT: the file is missing\n");
}

// A message names each file once, also when the system's own words name it too.
TEST_F(Maintenance, NoFileNameIsSaidTwice) {
  std::remove(path("TALVERON.DAT").c_str());
  // A directory under the data file's name exists but cannot be read as a file, so the failure
  // comes from the system, with words that may name the file as well.
  std::filesystem::create_directory(path("TALVERON.DAT"));
  // The first element spells out its type because the list's element type is deduced from it; the
  // bare braces after it give nothing to deduce from.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check"}, {"rebuild"}, {"export", "zips"}, {"find", "zip", "7"}}) {
    RunResult result = run(args);
    EXPECT_EQ(result.status, 1) << args[0];
    const std::string& err = result.err;
    const std::size_t first = err.find("TALVERON.DAT");
    ASSERT_NE(first, std::string::npos) << args[0] << ": " << err;
    EXPECT_EQ(err.find("TALVERON.DAT", first + 1), std::string::npos) << args[0] << ": " << err;
  }
}

// The name is left off only where the text has this very file's name. Another file's name does not
// count, nor does a longer name that begins with it: TALVERON.DAT.1f2e.tmp still gets
// "TALVERON.DAT: " in front, so a plain substring search would not do.
TEST(AboutFile, PutsTheNameFirstUnlessTheTextHasIt) {
  struct Case {
    std::string text, message;
  } cases[] = {
      {"the file is missing", "TALVERON.DAT: the file is missing"},
      {"TALVERON.DAT: the key files must be rebuilt",
       "TALVERON.DAT: the key files must be rebuilt"},
      {"INPUT/OUTPUT ERROR (reading TALVERON.DAT: Is a directory)",
       "INPUT/OUTPUT ERROR (reading TALVERON.DAT: Is a directory)"},
      {"INPUT/OUTPUT ERROR (reading TALVERON.ZIPKEY: Is a directory)",
       "TALVERON.DAT: INPUT/OUTPUT ERROR (reading TALVERON.ZIPKEY: Is a directory)"},
      {"writing TALVERON.DAT.1f2e.tmp: No space left on device",
       "TALVERON.DAT: writing TALVERON.DAT.1f2e.tmp: No space left on device"},
  };
  for (const auto& c : cases) EXPECT_EQ(about_file("TALVERON.DAT", c.text), c.message);
}

// "1 record", not "1 records", in every summary.
TEST_F(Maintenance, OneRecordIsSingular) {
  write_file("one.csv", "city,state,zip\nAustin,TX,78701\n");
  RunResult imported = run({"import", "zips", path("one.csv"), "--replace"});
  EXPECT_EQ(imported.out, "TALVERON.DAT: 1 record imported\n");
  // The first 39 characters end inside "consistent", enough to cover the count and its noun
  // without the line for the states.
  EXPECT_EQ(run({"check"}).out.substr(0, 39), "TALVERON.DAT: 1 record, 3 keys: consist");
  RunResult repaired = run({"repair"});
  EXPECT_NE(repaired.out.find("TALVERON.DAT: repaired: 1 record, 0 restored"), std::string::npos)
      << repaired.out;
}

TEST_F(Maintenance, ForeignLayoutIsAnErrorLine) {
  // The copied file is undamaged but was made for the states' records, so the complaint has to be
  // about its layout and not about damage.
  write_file("TALVERON.DAT", read_file("STATES.DAT"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check"}, {"rebuild"}, {"export", "zips"}}) {
    RunResult result = run(args);
    EXPECT_EQ(result.status, 1) << args[0];
    EXPECT_NE(result.err.find("talveron-db: "), std::string::npos);
    EXPECT_NE(result.err.find("layout"), std::string::npos) << result.err;
  }
}

TEST_F(Maintenance, ExitStatuses) {
  struct Case {
    std::vector<std::string> args;
    int status;
    // An empty string is a prefix of any text, so the cases that give "" test the status alone.
    std::string err_starts;
  } cases[] = {
      {{"check"}, 0, ""},
      {{"--help"}, 0, ""},
      {{"--version"}, 0, ""},
      {{"find", "city", "Austin"}, 0, ""},
      {{"find", "city", "Boston"}, 1, ""},
      {{"export", "zips", "--by", "county"},
       2,
       "talveron-db: --by takes one of city, state or zip\nusage: "},
      {{"vacuum"}, 2, "talveron-db: unknown command 'vacuum'\nusage: "},
      {{"import", "zips", path("none.csv"), "--replace"}, 1, "talveron-db: "},
  };
  // Status 1 covers both a failure and a search without a match (Boston), while 2 is kept for a
  // command line that is itself wrong and comes with the usage text.
  for (const auto& c : cases) {
    RunResult result = run(c.args);
    EXPECT_EQ(result.status, c.status) << c.args[0];
    EXPECT_TRUE(result.err.starts_with(c.err_starts)) << result.err;
  }
  std::ostringstream out, err;
  EXPECT_EQ(run_cli({"-C", path("nowhere"), "check"}, out, err), 1);
  EXPECT_EQ(err.str(), "talveron-db: " + path("nowhere") + ": no such directory\n");

  std::ostringstream version, none;
  EXPECT_EQ(run_cli({"--version"}, version, none), 0);
  EXPECT_EQ(version.str(), "talveron-db (" + std::string(context::kVersionText) + ")\n");
}

}  // namespace
}  // namespace talveron::dbtool
