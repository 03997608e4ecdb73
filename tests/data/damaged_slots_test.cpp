// Damage to the records of a data file that is otherwise sound: BUILD refuses a damaged slot,
// naming it, before it changes a single byte (the old keys still read every record), check()
// names each damaged record, and a data file that lost records at its end is refused at OPEN.

#include <gtest/gtest.h>

#include <functional>

#include "data/data_file.h"
#include "data/testing/memory_file_system.h"
#include "tests/data/data_test_support.h"
#include "tests/data/file_set_test_support.h"

namespace talveron::data {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

constexpr Options kTiny{.page_size = 128, .cache_pages = 4};
constexpr int kRecords = 300;

// Where record n's slot starts in the data file.
std::size_t slot_offset(std::int32_t n) {
  return kDataHeaderSize + std::size_t(n - 1) * slot_size_for(zip_declaration().record_length);
}

void change_data_file(MemoryFileSystem& fs, const std::function<void(Bytes&)>& change) {
  Bytes bytes = fs.contents("TALVERON.DAT");
  change(bytes);
  fs.set_contents("TALVERON.DAT", bytes);
}

void flip_a_bit_of(MemoryFileSystem& fs, std::int32_t n) {
  change_data_file(fs, [n](Bytes& b) { b[slot_offset(n) + 7] ^= 0x04; });
}

class DamagedSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::write_file_set(zip_declaration(), fs, testing::zip_records(kRecords), kTiny);
  }
  MemoryFileSystem fs;
  LastError error;
};

TEST_F(DamagedSlots, BuildRefusesADamagedRecordAndChangesNothing) {
  const testing::Contents whole = testing::expected_contents(
      zip_declaration(), testing::numbered(testing::zip_records(kRecords)));
  for (std::int32_t damaged : {1, 137, kRecords}) {
    for (bool open_first : {false, true}) {
      SCOPED_TRACE("record " + std::to_string(damaged) +
                   (open_first ? ", BUILD of an open file" : ", BUILD of a closed file"));
      SetUp();
      flip_a_bit_of(fs, damaged);
      const testing::Listing before = testing::listing(fs);
      {
        KeyedFile file(zip_declaration(), fs, error, kTiny);
        if (open_first) file.open();
        file.build();
        EXPECT_EQ(error.code(), error::kInvalidDataFile);
        EXPECT_TRUE(testing::names_number(error.detail(), damaged)) << error.detail();
      }  // and closed
      EXPECT_EQ(testing::changed_names(before, testing::listing(fs)), Names{});

      // Still clean, with the old keys current: every record reads in every key order, the
      // damaged one too, as its keys hold it.
      KeyedFile file(zip_declaration(), fs, error, kTiny);
      file.open();
      ASSERT_EQ(error.code(), error::kNone) << error.text();
      testing::Contents now = testing::read_contents(file, error);
      EXPECT_EQ(now.by_key, whole.by_key);
      testing::Contents readable = whole;
      readable.by_number.erase(damaged);
      EXPECT_EQ(now.by_number, readable.by_number);
      EXPECT_EQ(file.check().damaged, std::vector<std::int32_t>{damaged});
    }
  }
}

TEST_F(DamagedSlots, CheckNamesEveryDamagedRecord) {
  struct Row {
    const char* name;
    std::vector<std::int32_t> damaged;
  };
  std::vector<std::int32_t> every_tenth;
  for (std::int32_t n = 10; n <= kRecords; n += 10) every_tenth.push_back(n);
  const Row rows[] = {
      {"a few, the last two among them", {2, 150, kRecords - 1, kRecords}},
      {"more than the report names one by one", every_tenth},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    for (std::int32_t n : row.damaged) flip_a_bit_of(fs, n);
    KeyedFile file(zip_declaration(), fs, error, kTiny);
    file.open();
    ASSERT_EQ(error.code(), error::kNone);
    CheckReport report = file.check();
    EXPECT_EQ(report.damaged, row.damaged);
    EXPECT_EQ(report.live_records, kRecords - std::int64_t(row.damaged.size()));
    // The problems name the first twenty; the report's numbers are complete.
    std::string all;
    for (const std::string& p : report.problems) all += p + "\n";
    for (std::size_t i = 0; i < row.damaged.size() && i < 20; ++i) {
      EXPECT_TRUE(testing::names_number(all, row.damaged[i])) << row.damaged[i] << "\n" << all;
    }
  }
}

TEST_F(DamagedSlots, ADataFileThatLostRecordsAtItsEndIsRefused) {
  const std::size_t slot = slot_size_for(zip_declaration().record_length);
  struct Row {
    const char* name;
    std::function<void(MemoryFileSystem&)> damage;
    std::int32_t holds;  // the highest record number the file still holds
    std::int32_t says;   // what its header says
  };
  const Row rows[] = {
      {"cut by 100 slots",
       [&](MemoryFileSystem& set) {
         change_data_file(set, [&](Bytes& b) { b.resize(slot_offset(kRecords - 99)); });
       },
       kRecords - 100, kRecords},
      {"cut inside a slot",
       [&](MemoryFileSystem& set) {
         change_data_file(set, [&](Bytes& b) { b.resize(slot_offset(251) + slot / 2); });
       },
       250, kRecords},
      {"the last slot emptied",
       [&](MemoryFileSystem& set) {
         change_data_file(set, [&](Bytes& b) {
           std::fill(b.begin() + slot_offset(kRecords), b.begin() + slot_offset(kRecords) + slot,
                     0);
         });
       },
       kRecords - 1, kRecords},
      {"cut after a session that added records",
       [&](MemoryFileSystem& set) {
         {
           LastError ignored;
           KeyedFile file(zip_declaration(), set, ignored, kTiny);
           file.open();
           for (int i = 0; i < 5; ++i) file.add();
         }
         change_data_file(set, [&](Bytes& b) { b.resize(slot_offset(251)); });
       },
       250, kRecords + 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    row.damage(fs);
    const testing::Listing before = testing::listing(fs);
    for (auto open : {&KeyedFile::open, &KeyedFile::open_for_reading, &KeyedFile::build}) {
      KeyedFile file(zip_declaration(), fs, error, kTiny);
      (file.*open)();
      EXPECT_EQ(error.code(), error::kInvalidDataFile);
      EXPECT_FALSE(file.is_open());
      EXPECT_TRUE(testing::names_number(error.detail(), row.holds)) << error.detail();
      EXPECT_TRUE(testing::names_number(error.detail(), row.says)) << error.detail();
    }
    EXPECT_EQ(testing::changed_names(before, testing::listing(fs)), Names{});
  }
}

// A file of an earlier version keeps no slot count in its header: OPEN cannot see that it was
// cut short, but check does, from the record numbers its keys hold.
TEST_F(DamagedSlots, CheckSeesACutWithoutTheHeadersCount) {
  change_data_file(fs, [&](Bytes& b) {
    b.resize(slot_offset(kRecords - 9));
    std::fill(b.begin() + kDataStateOffset + 16, b.begin() + kDataStateOffset + 24, 0);
  });
  KeyedFile file(zip_declaration(), fs, error, kTiny);
  file.open();
  ASSERT_EQ(error.code(), error::kNone) << "the count is unknown";
  const CheckReport report = file.check();
  std::string all;
  for (const std::string& p : report.problems) all += p + "\n";
  EXPECT_NE(all.find("holds records up to number " + std::to_string(kRecords - 10) +
                     ", but its keys hold records up to " + std::to_string(kRecords)),
            std::string::npos)
      << all;
}

// A record past the count of a clean header came after the keys were made current: they are
// stale, and BUILD takes the record in.
TEST_F(DamagedSlots, ARecordBeyondWhatACleanHeaderSaysMakesTheKeysStale) {
  const std::size_t slot = slot_size_for(zip_declaration().record_length);
  change_data_file(fs, [&](Bytes& b) {
    b.insert(b.end(), b.begin() + slot_offset(5), b.begin() + slot_offset(5) + slot);
  });
  std::vector<std::string> records = testing::zip_records(kRecords);
  records.push_back(records[4]);
  {
    KeyedFile file(zip_declaration(), fs, error, kTiny);
    file.open();
    EXPECT_EQ(error.code(), error::kKeyFileMustBeRebuilt);
    file.build();
    EXPECT_EQ(error.code(), error::kNone);
  }
  KeyedFile file(zip_declaration(), fs, error, kTiny);
  file.open();
  ASSERT_EQ(error.code(), error::kNone);
  EXPECT_EQ(testing::read_contents(file, error),
            testing::expected_contents(zip_declaration(), testing::numbered(records)));
  testing::expect_sound(file);
}

}  // namespace
}  // namespace talveron::data
