// Repair: each kind of damage, repaired from whichever copy is intact, then a consistent set
// with every record that any copy held; and repair itself under failures and crashes.

#include "data/set/repair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>

#include "data/byte_order.h"
#include "data/keys/key_page.h"
#include "data/set/commit_journal.h"
#include "data/set/file_set.h"
#include "data/testing/faulty_file_system.h"
#include "data/testing/memory_file_system.h"
#include "tests/data/data_test_support.h"
#include "tests/data/repair_test_support.h"

namespace talveron::data {
namespace {

using testing::Bytes;
using testing::flip_slot;
using testing::kCount;
using testing::kSlot;
using testing::kTiny;
using testing::numbered;
using testing::Records;
using testing::sound_records;

// The number of the first record on a leaf page of the key file, and the page garbled.
std::int32_t garble_first_leaf(MemoryFileSystem& fs, const std::string& key_file, int key) {
  Bytes b = fs.contents(key_file);
  const int page = int(load_u32(&b[12]));
  // The four extra bytes are the record number that ends each entry. With a 10-byte key an entry
  // is 14 bytes long, and its number starts at offset 16 + 14 - 4 = 26 of the page.
  const int key_size = key_length(zip_declaration(), key) + 4;
  // With 128-byte pages the walk starts at 512, with 1024-byte pages at 1024. The bound leaves out
  // a last page that is cut short.
  for (std::size_t at = std::max(512, page); at + page <= b.size(); at += page) {
    if (b[at] != kLeafPage || load_u16(&b[at + 2]) == 0) continue;
    // Read before the byte below is changed, so the caller gets the number as it was stored.
    auto number = static_cast<std::int32_t>(load_be32(&b[at + 16 + key_size - 4]));
    b[at + 20] ^= 0x5A;
    fs.set_contents(key_file, b);
    return number;
  }
  // ADD_FAILURE marks the test as failed but does not leave the function. Record numbers start at
  // 1, so the 0 returned names no record.
  ADD_FAILURE() << "no leaf in " << key_file;
  return 0;
}

struct DamageCase {
  std::string name;
  std::function<void(MemoryFileSystem&)> damage;
  // Each record counts once, however many key files hold it: one flipped slot gives 1, although
  // three key files have that record.
  std::size_t restored;            // records taken from the key files
  std::vector<std::int32_t> lost;  // records no copy held
  // When set, the test expects no line for single records in the report, while the count in
  // restored must still be right.
  bool all_from_keys = false;      // not named one by one
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages in
// place of the raw bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

std::vector<DamageCase> damage_cases() {
  return {
      {"a flipped bit in the middle", [](MemoryFileSystem& fs) { flip_slot(fs, 20); }, 1, {}},
      {"a damaged last slot", [](MemoryFileSystem& fs) { flip_slot(fs, kCount); }, 1, {}},
      {"a data file cut short by ten records",
       [](MemoryFileSystem& fs) {
         Bytes b = fs.contents("TALVERON.DAT");
         // Keeps 512 + 50 * 32 = 2112 bytes, so slots 51 to 60 are gone and exactly those ten
         // records have to come from the key files.
         b.resize(512 + std::size_t(kCount - 10) * kSlot);
         fs.set_contents("TALVERON.DAT", b);
       },
       10,
       {}},
      {"a lost key file", [](MemoryFileSystem& fs) { fs.remove("TALVERON.CITYKEY"); }, 0, {}},
      {"no data file at all",
       [](MemoryFileSystem& fs) { fs.remove("TALVERON.DAT"); },
       kCount,
       {},
       true},
      {"a damaged key page and a damaged slot holding other records",
       [](MemoryFileSystem& fs) {
         std::int32_t in_page = garble_first_leaf(fs, "TALVERON.ZIPKEY", zip::kZipKey);
         // The damaged slot must not belong to the record whose entry was just garbled, so 31 is
         // taken when that record is 30.
         flip_slot(fs, in_page == 30 ? 31 : 30);
       },
       1,
       {}},
      {"a damaged slot that no key file holds",
       [](MemoryFileSystem& fs) {
         // With all three key files gone, the slot in the data file is the only copy of record 12.
         // Flipping it makes the record one that repair has to report as lost, leaving 59.
         for (const char* key : {"TALVERON.STATEKEY", "TALVERON.ZIPKEY", "TALVERON.CITYKEY"}) {
           fs.remove(key);
         }
         flip_slot(fs, 12);
       },
       0,
       {12}},
      {"a damaged commit journal",
       [](MemoryFileSystem& fs) {
         std::string text =
             encode_journal({{"TALVERON.ZIPKEY.0123456789abcdef.tmp", "TALVERON.ZIPKEY"}});
         text[3] ^= 1;
         fs.set_contents("TALVERON.COMMIT", Bytes(text.begin(), text.end()));
       },
       0,
       {}},
      {"a damaged data file header",
       [](MemoryFileSystem& fs) {
         Bytes b = fs.contents("TALVERON.DAT");
         b[40] ^= 0x01;  // in the layout description: the header's check fails
         fs.set_contents("TALVERON.DAT", b);
         // A second damage, so that repair has to restore a record from the key files while the
         // header of the data file fails its check too.
         flip_slot(fs, 33);
       },
       1,
       {}},
      {"a session killed after changes, and a damaged slot",
       [](MemoryFileSystem& fs) {
         {
           LastError error;
           KeyedFile file(zip_declaration(), fs, error, kTiny);
           file.open();
           file.get(5);
           file.put();  // the same record again: the file is now dirty
           ASSERT_EQ(error.code(), error::kNone);
           // The crash comes inside the block, while the file is still open, so the session has
           // not been closed when it strikes. The put wrote back what was read, so the expected
           // records stay those first written.
           fs.crash();
         }
         flip_slot(fs, 9);
       },
       1,
       {}},
  };
}

class RepairTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(RepairTest, RestoresEveryRecordThatACopyHolds) {
  const DamageCase& c = GetParam();
  MemoryFileSystem fs;
  const std::vector<std::string> records = testing::zip_records(kCount);
  testing::write_file_set(zip_declaration(), fs, records, kTiny);
  c.damage(fs);

  RepairReport report;
  const Status repaired = repair_file_set(fs, zip_declaration(), report, kTiny);
  ASSERT_EQ(repaired, error::kNone) << repaired;
  EXPECT_EQ(report.restored, std::int64_t(c.restored));
  // The report names at most kRestoredNamed records one by one, while report.restored counts them
  // all.
  EXPECT_EQ(report.restored_lines.size(),
            c.all_from_keys ? 0 : std::min(c.restored, kRestoredNamed));
  EXPECT_EQ(report.lost, c.lost);
  Records expected = numbered(records);
  for (std::int32_t n : c.lost) expected.erase(n);
  // Compared with what a newly opened file returns, not with the report, so a repair that only
  // claims success fails here.
  EXPECT_EQ(sound_records(fs, zip_declaration()), expected);
  EXPECT_EQ(report.records, std::int64_t(expected.size()));
  EXPECT_TRUE(find_leftovers(fs, zip_declaration()).empty());
  // Matters most for the case with the damaged journal: repair must not leave it behind.
  EXPECT_FALSE(fs.exists("TALVERON.COMMIT"));
}

INSTANTIATE_TEST_SUITE_P(Damage, RepairTest, ::testing::ValuesIn(damage_cases()),
                         [](const ::testing::TestParamInfo<DamageCase>& case_info) {
                           std::string name;
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so "a lost key file" becomes "a_lost_key_file". Names must also be
                           // unique, so two cases may not differ in punctuation alone.
                           for (char ch : case_info.param.name) name += std::isalnum(ch) ? ch : '_';
                           return name;
                         });

TEST(Repair, StatesFileWithADamagedSlotAndDeletedRecords) {
  MemoryFileSystem fs;
  std::vector<std::string> states;
  for (const char* abb : {"AL", "AK", "AZ", "AR", "CA", "CO"}) {
    states.push_back(testing::sta_record(abb, std::string("STATE ") + abb));
  }
  testing::write_file_set(sta_declaration(), fs, states, kTiny);
  {
    LastError error;
    KeyedFile file(sta_declaration(), fs, error, kTiny);
    file.open();
    file.get(2);
    file.delete_record();
    ASSERT_EQ(error.code(), error::kNone);
  }
  Bytes b = fs.contents("STATES.DAT");
  // flip_slot works on TALVERON.DAT only, so the offset is worked out here: 512 + 4 * 32 + 2 =
  // 642, in the slot of "CA".
  b[512 + 4 * kSlot + 2] ^= 1;  // record 5
  fs.set_contents("STATES.DAT", b);
  RepairReport report;
  const Status repaired = repair_file_set(fs, sta_declaration(), report, kTiny);
  ASSERT_EQ(repaired, error::kNone) << repaired;
  Records expected = numbered(states);
  // Record 5 has to come back, but record 2 must not: a deleted record is neither restored nor
  // lost.
  expected.erase(2);
  EXPECT_EQ(sound_records(fs, sta_declaration()), expected);
  // The deleted number stays free for the next ADD.
  LastError error;
  KeyedFile file(sta_declaration(), fs, error, kTiny);
  file.open();
  testing::put_buffer(file, testing::sta_record("CT", "CONNECTICUT"));
  file.add();
  // Had repair dropped the free slot from its account, the new record would have gone after the
  // last one, as number 7.
  EXPECT_EQ(file.pointer(), 2);
}

// The key files are intact and could supply every record, yet repair must not write over a data
// file it does not recognise.
TEST(Repair, LeavesAFileThatIsNotOursAlone) {
  MemoryFileSystem fs;
  testing::write_file_set(zip_declaration(), fs, testing::zip_records(kCount), kTiny);
  const Bytes foreign(5000, 'x');
  fs.set_contents("TALVERON.DAT", foreign);
  RepairReport report;
  const Status refused = repair_file_set(fs, zip_declaration(), report, kTiny);
  EXPECT_EQ(refused, error::kInvalidDataFile);
  EXPECT_NE(refused.detail().find("leaves it alone"), std::string::npos) << refused;
  EXPECT_EQ(fs.contents("TALVERON.DAT"), foreign);
}

TEST(Repair, RefusesASetInUseAndChangesNothing) {
  MemoryFileSystem fs;
  testing::write_file_set(zip_declaration(), fs, testing::zip_records(kCount), kTiny);
  flip_slot(fs, 3);
  // Taken after the flip, so the comparison at the end shows that the damage itself is still there
  // as well.
  const Bytes before = fs.contents("TALVERON.DAT");
  LastError error;
  KeyedFile holder(zip_declaration(), fs, error, kTiny);
  holder.open();
  RepairReport report;
  EXPECT_EQ(repair_file_set(fs, zip_declaration(), report, kTiny), error::kFileInUse);
  EXPECT_EQ(fs.contents("TALVERON.DAT"), before);
}

// Repair under a failure or a crash at every file call: the set afterwards is the damaged one
// or the repaired one, and a second repair (when the first did not report success) completes
// it with every record.
TEST(Repair, FailsOrCrashesAtEveryCallWithoutLosingARecord) {
  const std::vector<std::string> records = testing::zip_records(kCount);
  for (bool crash : {false, true}) {
    // The loop has no fixed end: n grows until repair finishes in fewer than n calls and the fault
    // is never reached.
    for (std::int64_t n = 1;; ++n) {
      // Stops the test if repair keeps making more calls instead of ending.
      ASSERT_LT(n, 5000);
      SCOPED_TRACE((crash ? "crash at call " : "failure of call ") + std::to_string(n));
      MemoryFileSystem mem;
      testing::write_file_set(zip_declaration(), mem, records, kTiny);
      flip_slot(mem, 20);
      mem.remove("TALVERON.CITYKEY");
      // Wrapped only after the set was written and damaged, so call 1 is the first call that
      // repair makes.
      FaultyFileSystem faulty(mem);
      if (crash) faulty.crash_at_call(n);
      else faulty.fail_call(n, EIO);
      RepairReport report;
      const Status reported = repair_file_set(faulty, zip_declaration(), report, kTiny);
      bool reached = faulty.fault_happened();
      // Strikes in both modes, even after a repair that reported success, so what repair reports
      // as done has to survive a crash.
      mem.crash();
      if (reported) {
        // Runs on the plain file system, with no fault to come, so this one attempt has to
        // succeed.
        const Status again = repair_file_set(mem, zip_declaration(), report, kTiny);
        ASSERT_EQ(again, error::kNone) << again;
      }
      EXPECT_EQ(sound_records(mem, zip_declaration()), numbered(records));
      EXPECT_TRUE(find_leftovers(mem, zip_declaration()).empty());
      // Comes after the checks, so the run in which no fault happened is checked too. It leaves
      // only the inner loop: after a failure in the first mode, the crash mode still runs once,
      // with n = 1.
      if (::testing::Test::HasFailure() || !reached) break;
    }
  }
}

}  // namespace
}  // namespace talveron::data
