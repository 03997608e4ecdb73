// The behaviours of a keyed file that callers rely on, one scenario each.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "data/data_file.h"
#include "data/testing/faulty_file_system.h"
#include "data/testing/forwarding_file.h"
#include "data/testing/memory_file_system.h"
#include "tests/data/data_test_support.h"

namespace talveron::data {
namespace {

using testing::buffer_of;
using testing::expect_sound;
using testing::put_buffer;
using testing::sta_record;
using testing::write_file_set;
using testing::zip_record;

// GoogleTest builds a fresh fixture for each test, so no files carry over from one test to the
// next. The KeyedFile objects of a test report through the one error member, so its code must be
// read before a call on another file can change it.
class KeyedFileTest : public ::testing::Test {
 protected:
  MemoryFileSystem fs;
  LastError error;
};

// Records 3 and 4 differ only in the case of the city, which the key ignores, so they follow in
// number order. SAN JOSE comes before SANDY because a blank sorts below a letter.
TEST_F(KeyedFileTest, ReadsInEveryKeyOrder) {
  write_file_set(zip_declaration(), fs,
                 {zip_record("SANDY", "UT", "84070"), zip_record("SAN JOSE", "CA", "95101"),
                  zip_record("AUSTIN", "TX", "78701"), zip_record("Austin", "TX", "78702")});
  KeyedFile file(zip_declaration(), fs, error);
  file.open();
  ASSERT_EQ(error.code(), error::kNone);
  file.set(zip::kCityKey);
  std::vector<std::int32_t> order;
  while (!file.eof()) {
    file.next();
    // Ends the test at a failing read; a failure that did not advance the file would otherwise
    // keep the loop from reaching eof.
    ASSERT_EQ(error.code(), error::kNone);
    order.push_back(file.pointer());
  }
  EXPECT_EQ(order, (std::vector<std::int32_t>{3, 4, 2, 1}));
  // A read past the end reports an error yet keeps record 1, the last one read, as the current
  // record.
  file.next();
  EXPECT_EQ(error.code(), error::kRecordNotAvailable);
  EXPECT_EQ(file.pointer(), 1);

  // Setting a key with no value works for both directions: next would start at its lowest entry,
  // and previous starts at its highest, here zip 95101 in record 2.
  file.set(zip::kZipKey);
  file.previous();
  EXPECT_EQ(file.pointer(), 2);
  EXPECT_EQ(buffer_of(file), zip_record("SAN JOSE", "CA", "95101"));
  expect_sound(file);
}

TEST_F(KeyedFileTest, AddPutDeleteSurviveReopen) {
  write_file_set(zip_declaration(), fs, {});
  {
    // Pages of 128 bytes cannot hold 200 entries, so the keys must grow over several pages, with
    // only two cached.
    KeyedFile file(zip_declaration(), fs, error, {.page_size = 128, .cache_pages = 2});
    file.open();
    ASSERT_EQ(error.code(), error::kNone);
    for (int i = 0; i < 200; ++i) {
      // The remainder by 17 repeats city names across the 200 records, while the zip codes 10000
      // to 10199 stay distinct, so one key gets many near neighbours and another gets none alike.
      put_buffer(file,
                 zip_record("CITY" + std::to_string(i % 17), "ST", std::to_string(10000 + i)));
      file.add();
      ASSERT_EQ(error.code(), error::kNone) << i;
      EXPECT_EQ(file.pointer(), i + 1);
    }
    expect_sound(file);
    // Deletes records 1, 4, 7 up to 199, which is 67 of them. Record 2 is not among them and can
    // be changed afterwards.
    for (int n = 1; n <= 200; n += 3) {
      file.get(n);
      file.delete_record();
      ASSERT_EQ(error.code(), error::kNone);
    }
    file.get(2);
    // Changing the city moves the record's entry in the city key, so the put has to update a key
    // as well as the data.
    file.set_field(zip::kCity, "CHANGED");
    file.put();
    ASSERT_EQ(error.code(), error::kNone);
    expect_sound(file);
  }
  // The first session ended by leaving its scope, with no call to close, and this one asks for the
  // default options instead of 128-byte pages. It must still open without an error.
  KeyedFile file(zip_declaration(), fs, error);
  file.open();
  ASSERT_EQ(error.code(), error::kNone);
  expect_sound(file);
  file.get(2);
  // The field comes back at its full width of 20, so the 7 letters are followed by 13 blanks.
  EXPECT_EQ(file.field(zip::kCity), "CHANGED             ");
  file.get(1);
  EXPECT_EQ(error.code(), error::kRecordNotFound);
  EXPECT_EQ(file.check().live_records, 200 - 67);
}

// Changed key pages wait in memory for close: within the budget a session writes no key page
// before it (the data file alone takes each change, synced); beyond it the least recently changed
// pages go to disk in mid-session, so that memory stays bounded. Either way close leaves every
// change in the key files.
TEST_F(KeyedFileTest, ChangedKeyPagesWaitForCloseWithinTheirBudget) {
  const std::vector<std::string> names = {"TALVERON.STATEKEY", "TALVERON.ZIPKEY",
                                          "TALVERON.CITYKEY"};
  struct Row {
    const char* name;
    std::size_t changed_key_memory;
    bool written_before_close;
  };
  // The first row takes the default budget, and the second allows 4 * 128 = 512 bytes, which 150
  // additions on 128-byte pages overrun.
  const Row rows[] = {
      {"within the budget", Options{}.changed_key_memory, false},
      {"beyond a budget of four pages", 4 * 128, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MemoryFileSystem set;
    write_file_set(zip_declaration(), set, testing::zip_records(100), {.page_size = 128});
    // Copies the key files as they stand before the session, to tell later whether it wrote to
    // them.
    std::vector<std::vector<std::uint8_t>> before;
    for (const std::string& name : names) before.push_back(set.contents(name));
    const Options options{
        .page_size = 128, .cache_pages = 2, .changed_key_memory = row.changed_key_memory};
    {
      KeyedFile file(zip_declaration(), set, error, options);
      file.open();
      ASSERT_EQ(error.code(), error::kNone);
      for (int i = 0; i < 150; ++i) {
        // Cities repeat by 23, every third state is a lower-case one, and the zip codes run from
        // 20000 to 21043 in steps of 7, so the additions land in many places of the three keys.
        put_buffer(file, zip_record("ADDED " + std::to_string(i % 23), i % 3 ? "NM" : "ks",
                                    std::to_string(20000 + 7 * i)));
        file.add();
        ASSERT_EQ(error.code(), error::kNone) << i;
      }
      // This must be worked out while the file is still open, since closing writes the pages that
      // wait. A change in one of the three key files is enough to count as written.
      bool written = false;
      for (std::size_t k = 0; k < names.size(); ++k) written |= set.contents(names[k]) != before[k];
      EXPECT_EQ(written, row.written_before_close);
      expect_sound(file);
    }
    KeyedFile file(zip_declaration(), set, error);
    file.open();
    ASSERT_EQ(error.code(), error::kNone) << "close made the keys current";
    // The 100 records of the set-up and the 150 added ones.
    EXPECT_EQ(file.records(), 250);
    expect_sound(file);
  }
}

// A file system in memory that counts the bytes read from TALVERON.DAT.
class ReadCountingFileSystem : public MemoryFileSystem {
 public:
  // Nothing resets the count, so it also takes in what is read under that name before the test
  // opens its KeyedFile.
  std::uint64_t data_bytes_read = 0;

  Result<std::unique_ptr<File>> open(const std::string& name, OpenMode mode) override {
    auto opened = MemoryFileSystem::open(name, mode);
    // Failed opens and the other files go back unwrapped, so key file reads do not enter the
    // count.
    if (!opened.ok() || name != "TALVERON.DAT") return opened;
    return {std::make_unique<Counting>(std::move(opened.value), data_bytes_read), {}};
  }

 private:
  class Counting : public ForwardingFile {
   public:
    Counting(std::unique_ptr<File> inner, std::uint64_t& read)
        : ForwardingFile(std::move(inner)), read_(read) {}
    Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
      auto got = ForwardingFile::read_at(offset, out);
      // Adds the bytes delivered, not the size of the buffer, so a short read at the end of the
      // file counts for what it gave and a failed one for nothing.
      if (got.ok()) read_ += got.value;
      return got;
    }

   private:
    // Refers to the counter in the file system, which must therefore outlive the files it opened.
    std::uint64_t& read_;
  };
};

// OPEN finds the last record from the header's count: it reads the data file from the last
// counted slot on, and past the last used one at most a growth step (2,048 slots, as much as the
// file grows by at a time): a stretch of zeros that something else added is not read through,
// while fewer zeroed slots do not hide the records that follow them.
TEST_F(KeyedFileTest, OpeningReadsTheDataFileFromItsCountToAGrowthStepPastTheLastRecord) {
  const std::uint64_t slot = slot_size_for(zip_declaration().record_length);
  const std::uint64_t step = 2048 * slot;
  const Options tiny{.page_size = 128, .cache_pages = 4};
  // The offset just after the given record. Records are numbered from 1, so records_end(350) is
  // also where slot 351 begins.
  const auto records_end = [&](std::int32_t records) { return kDataHeaderSize + records * slot; };
  {
    SCOPED_TRACE("a megabyte of zeros after the last record");
    ReadCountingFileSystem set;
    write_file_set(zip_declaration(), set, testing::zip_records(300), tiny);
    std::vector<std::uint8_t> bytes = set.contents("TALVERON.DAT");
    bytes.resize(bytes.size() + (1 << 20), 0);
    set.set_contents("TALVERON.DAT", bytes);
    KeyedFile file(zip_declaration(), set, error, tiny);
    file.open();
    ASSERT_EQ(error.code(), error::kNone) << error.detail();
    EXPECT_EQ(file.highest_record_number(), 300);
    // The header, the last counted slot and one growth step are the most that opening may read,
    // however long the run of zeros is.
    EXPECT_LE(set.data_bytes_read, kDataHeaderSize + slot + step);
  }
  {
    SCOPED_TRACE("records after a hundred zeroed slots, left by a session that did not end");
    ReadCountingFileSystem set;
    write_file_set(zip_declaration(), set, testing::zip_records(300), tiny);
    {
      // The faults apply to this session alone; the set beneath it stays usable, so the files can
      // be edited and opened again afterwards.
      FaultyFileSystem faulty(set);
      KeyedFile file(zip_declaration(), faulty, error, tiny);
      file.open();
      for (const std::string& record : testing::zip_records(200, 1)) {
        put_buffer(file, record);
        file.add();
        ASSERT_EQ(error.code(), error::kNone);
      }
      faulty.crash_at_call(1);  // before close: the file stays marked dirty, counting 300 records
    }
    set.crash();
    std::vector<std::uint8_t> bytes = set.contents("TALVERON.DAT");
    // Clears slots 351 to 450. These 100 lie past the counted 300 but are far fewer than the 2,048
    // of a growth step, so the search must go on over them and reach record 500.
    std::fill(bytes.begin() + records_end(350), bytes.begin() + records_end(450), 0);
    set.set_contents("TALVERON.DAT", bytes);
    KeyedFile file(zip_declaration(), set, error, tiny);
    file.open();
    EXPECT_EQ(error.code(), error::kKeyFileMustBeRebuilt);
    // The highest number is known even though opening reports that the keys must be rebuilt.
    EXPECT_EQ(file.highest_record_number(), 500);
  }
}

// The number of records comes from the keys' own count, kept through every change and a change
// that failed, with no call to the file system; while the keys cannot be used there is none.
TEST_F(KeyedFileTest, CountsItsRecordsFromItsKeysWithoutReadingThem) {
  write_file_set(zip_declaration(), fs,
                 {zip_record("SANDY", "UT", "84070"), zip_record("SAN JOSE", "CA", "95101"),
                  zip_record("AUSTIN", "TX", "78701")});
  FaultyFileSystem faulty(fs);
  KeyedFile file(zip_declaration(), faulty, error);
  EXPECT_EQ(file.records(), -1);
  file.open();
  ASSERT_EQ(error.code(), error::kNone);
  // Taken after opening, so that an unchanged number of calls shows records() answering from
  // memory.
  const std::int64_t calls = faulty.calls();
  EXPECT_EQ(file.records(), 3);
  EXPECT_EQ(faulty.calls(), calls);

  put_buffer(file, zip_record("HOPE", "AR", "71801"));
  file.add();
  EXPECT_EQ(file.records(), 4);
  file.set_field(zip::kCity, "ZION");
  file.put();
  EXPECT_EQ(file.records(), 4);
  file.get(1);
  file.delete_record();
  EXPECT_EQ(file.records(), 3);
  // Writes fail from the next call on. The add must report the full disk and leave the count at 3,
  // not at the 4 it would have reached.
  faulty.fail_writes_from_call(1, ENOSPC);
  put_buffer(file, zip_record("KENT", "WA", "98031"));
  file.add();
  EXPECT_EQ(error.code(), error::kDiskFull);
  EXPECT_EQ(file.records(), 3);
  // Lifts the fault before closing, so that close can write again.
  faulty.reset();
  file.close();
  EXPECT_EQ(file.records(), -1);

  // With one key file gone, opening asks for a rebuild and the count is -1, not a number taken
  // from the remaining keys. build() then works on that same object and brings back 3: the
  // original three, one added and one deleted.
  fs.remove("TALVERON.ZIPKEY");
  file.open();
  EXPECT_EQ(error.code(), error::kKeyFileMustBeRebuilt);
  EXPECT_EQ(file.records(), -1);
  file.build();
  EXPECT_EQ(file.records(), 3);
}

TEST_F(KeyedFileTest, EmptyFileIsAtBothEnds) {
  write_file_set(zip_declaration(), fs, {});
  KeyedFile file(zip_declaration(), fs, error);
  file.open();
  EXPECT_TRUE(file.eof());
  EXPECT_TRUE(file.bof());
  // A recognisable record in the buffer, both to give the positioning calls their values and to
  // show that the failing reads leave it alone.
  put_buffer(file, zip_record("AS", "IT", "WAS"));
  // The ways to position: by key alone, by value, and by value with a record number, where neither
  // 0 nor 7 exists in the file.
  const std::function<void()> sets[] = {
      [&] { file.set(zip::kCityKey); },
      [&] { file.set_at_value(zip::kStateKey); },
      [&] { file.set_at_value(zip::kZipKey, 0); },
      [&] { file.set_at_value(zip::kZipKey, 7); },
  };
  for (const auto& set : sets) {
    set();
    ASSERT_EQ(error.code(), error::kNone);
    EXPECT_TRUE(file.eof());
    EXPECT_TRUE(file.bof());
    file.next();
    EXPECT_EQ(error.code(), error::kRecordNotAvailable);
    file.previous();
    EXPECT_EQ(error.code(), error::kRecordNotAvailable);
    EXPECT_EQ(buffer_of(file), zip_record("AS", "IT", "WAS"));
    EXPECT_EQ(file.pointer(), 0);
  }
}

TEST_F(KeyedFileTest, EqualKeyValuesAreAllKeptAndFound) {
  write_file_set(zip_declaration(), fs,
                 {zip_record("Austin", "TX", "78701"), zip_record("AUSTIN", "TX", "78701"),
                  zip_record("BOSTON", "MA", "02101")});
  // Key values are made without regard to case, which is why the records of this test collide.
  EXPECT_EQ(key_value(zip_declaration(), zip::kCityKey, zip_record("Austin", "tx", "78701")),
            key_value(zip_declaration(), zip::kCityKey, zip_record("AUSTIN", "TX", "78701")));
  KeyedFile file(zip_declaration(), fs, error);
  file.open();
  // An identical record is added, with a higher number.
  put_buffer(file, zip_record("AUSTIN", "TX", "78701"));
  file.add();
  ASSERT_EQ(error.code(), error::kNone);
  EXPECT_EQ(file.pointer(), 4);
  // Value and number together pick out one entry among equals. Both next and previous return that
  // entry itself, so the position has to be set again between the two reads.
  for (std::int32_t n : {1, 2, 4}) {
    put_buffer(file, zip_record("austin", "tx", "78701"));
    file.set_at_value(zip::kCityKey, n);
    file.next();
    EXPECT_EQ(file.pointer(), n);
    file.set_at_value(zip::kCityKey, n);
    file.previous();
    EXPECT_EQ(file.pointer(), n);
  }
  // AUST filled up with blanks sorts just before AUSTIN, so reading starts at the first of the
  // equal entries and takes them in number order. BOSTON, record 3, would follow.
  put_buffer(file, zip_record("AUST", "", ""));
  file.set_at_value(zip::kCityKey);
  std::vector<std::int32_t> found;
  for (int i = 0; i < 3; ++i) {
    file.next();
    found.push_back(file.pointer());
  }
  EXPECT_EQ(found, (std::vector<std::int32_t>{1, 2, 4}));
  EXPECT_EQ(file.field(zip::kCity), "AUSTIN              ");
}

TEST_F(KeyedFileTest, GetZeroLeavesAClearedBufferBlank) {
  write_file_set(zip_declaration(), fs, {zip_record("AUSTIN", "TX", "78701")});
  KeyedFile file(zip_declaration(), fs, error);
  file.open();
  file.get(1);
  // Wipes the record just read, so a get that put it back, or left part of it, would show in the
  // comparison with 27 blanks.
  file.clear();
  file.get(0);
  EXPECT_EQ(error.code(), error::kRecordNotFound);
  EXPECT_EQ(error.text(), "RECORD NOT FOUND");
  EXPECT_EQ(buffer_of(file), std::string(27, ' '));
}

// A GET that fails, by number or by key, leaves the buffer as it was and no current record:
// nothing goes on from the record read before it, and a PUT or DELETE then has nothing to
// write over.
TEST_F(KeyedFileTest, AFailedGetLeavesNoCurrentRecord) {
  write_file_set(sta_declaration(), fs, {sta_record("NV", "Nevada"), sta_record("TX", "Texas")});
  KeyedFile states(sta_declaration(), fs, error);
  states.open();
  // One number below the first record, one past the last of two, and a key lookup that takes its
  // value from the buffer.
  const std::function<void()> failing_gets[] = {
      [&] { states.get(0); },
      [&] { states.get(3); },
      [&] { states.get_by_key(sta::kAbbKey); },
  };
  for (const auto& failing_get : failing_gets) {
    // Starts each round with a record that was read, so that there is a current record to lose.
    states.get(1);
    ASSERT_EQ(states.pointer(), 1);
    states.set_field(sta::kAbb, "CB");  // a state the file lacks
    // Copied after the field was changed, so the failing get must keep the unsaved edit too.
    const std::string before = buffer_of(states);
    failing_get();
    EXPECT_EQ(error.code(), error::kRecordNotFound);
    EXPECT_EQ(states.pointer(), 0);
    EXPECT_EQ(buffer_of(states), before);
    states.put();
    EXPECT_EQ(error.code(), error::kRecordNotAvailable);
    states.delete_record();
    EXPECT_EQ(error.code(), error::kRecordNotAvailable);
  }
  expect_sound(states);
  EXPECT_EQ(states.check().live_records, 2);
}

TEST_F(KeyedFileTest, CreatedStatesFileIsEmptyAndZipFileIsNeverCreated) {
  KeyedFile states(sta_declaration(), fs, error);
  states.create();
  // Creating also opens the file, which is used at once without a call to open.
  ASSERT_EQ(error.code(), error::kNone);
  EXPECT_TRUE(states.is_open());
  states.set_field(sta::kAbb, "TX");
  states.get_by_key(sta::kAbbKey);
  EXPECT_EQ(error.code(), error::kRecordNotFound);
  states.set(sta::kAbbKey);
  EXPECT_TRUE(states.eof());

  KeyedFile zip(zip_declaration(), fs, error);
  zip.create();
  EXPECT_EQ(error.code(), error::kNoCreateAttribute);
  EXPECT_EQ(error.text(), "NO CREATE ATTRIBUTE");
  EXPECT_FALSE(zip.is_open());
  // Shows that the refused create left nothing behind, not even a lock file.
  EXPECT_EQ(fs.list(), (std::vector<std::string>{"STATES.ABBKEY", "STATES.DAT", "STATES.LOCK"}));
}

// The cities of one state: SET at the state with the other fields cleared low and number 0
// is the start of its range; cleared high with the highest number, its end.
TEST_F(KeyedFileTest, ClearedBufferPositionsAtTheEndsOfOneState) {
  write_file_set(zip_declaration(), fs,
                 {zip_record("WACO", "TX", "76701"), zip_record("ABILENE", "TX", "79601"),
                  zip_record("OGDEN", "UT", "84201"), zip_record("YUMA", "AZ", "85364"),
                  zip_record("", "TX", ""), zip_record("ZAVALLA", "tx", "75980")});
  KeyedFile file(zip_declaration(), fs, error);
  file.open();
  // The order by state and city is 4 (AZ), 5, 2, 1, 6 (TX), 3 (UT). Clearing has to come before
  // the state is set, since it fills the whole buffer.
  file.clear(-1);
  file.set_field(zip::kState, "TX");
  file.set_at_value(zip::kStateKey, 0);
  file.next();
  EXPECT_EQ(file.pointer(), 5);  // the blank city sorts first
  // The read replaced the buffer with record 5, so the low value is built again before going the
  // other way.
  file.clear(-1);
  file.set_field(zip::kState, "TX");
  file.set_at_value(zip::kStateKey, 0);
  file.previous();
  EXPECT_EQ(file.pointer(), 4);  // the last record before Texas

  file.clear(+1);
  file.set_field(zip::kState, "TX");
  file.set_at_value(zip::kStateKey, INT32_MAX);
  file.previous();
  // ZAVALLA is stored with a lower-case state and still belongs to the range, as its last record.
  EXPECT_EQ(file.pointer(), 6);
  EXPECT_FALSE(file.eof());
  file.next();
  EXPECT_EQ(file.pointer(), 3);  // the first record after Texas
}

// NEXT and PREVIOUS mix freely, each going on from the record read last, also after one of
// them failed at an end.
TEST_F(KeyedFileTest, AFailedReadAtAnEndLeavesThePositionOnTheRecordReadLast) {
  write_file_set(zip_declaration(), fs,
                 {zip_record("A", "", ""), zip_record("B", "", ""), zip_record("C", "", ""),
                  zip_record("D", "", ""), zip_record("E", "", "")});
  KeyedFile file(zip_declaration(), fs, error);
  file.open();
  file.set(zip::kCityKey);
  for (int i = 0; i < 5; ++i) file.next();
  file.next();
  EXPECT_EQ(error.code(), error::kRecordNotAvailable);
  EXPECT_EQ(file.pointer(), 5) << "the buffer and the current record stay";
  EXPECT_TRUE(file.eof());
  EXPECT_FALSE(file.bof());
  // Gives 4 and not 5: the failed next left the position on record 5, not behind it.
  file.previous();
  EXPECT_EQ(file.pointer(), 4);

  file.set(zip::kCityKey);
  file.next();
  file.previous();
  EXPECT_EQ(error.code(), error::kRecordNotAvailable);
  EXPECT_TRUE(file.bof());
  EXPECT_FALSE(file.eof());
  // Likewise gives 2 and not 1, since the position stayed on record 1 when previous failed.
  file.next();
  EXPECT_EQ(file.pointer(), 2);
}

TEST_F(KeyedFileTest, SkipBackReadsTheSameRecordAgain) {
  write_file_set(zip_declaration(), fs,
                 {zip_record("A", "", ""), zip_record("B", "", ""), zip_record("C", "", "")});
  KeyedFile file(zip_declaration(), fs, error);
  file.open();
  file.set(zip::kCityKey);
  file.next();
  file.next();
  // Steps back from record 2 to record 1, so that the next read returns 2 once more.
  file.skip(-1);
  file.next();
  EXPECT_EQ(file.pointer(), 2);
  file.previous();
  // Record 1 was the last one read, so a step back stands before the first, and next returns 1.
  file.skip(-1);
  file.next();
  EXPECT_EQ(file.pointer(), 1);
  file.skip(-5);  // stops before the first, quietly
  EXPECT_EQ(error.code(), error::kNone);
  EXPECT_TRUE(file.bof());
  file.next();
  EXPECT_EQ(file.pointer(), 1);
}

TEST_F(KeyedFileTest, CacheRequestsChangeNoResult) {
  std::vector<std::string> records;
  for (int i = 0; i < 300; ++i) {
    std::string city = "C";
    // 37 and 300 share no factor, so this yields each number from 0 to 299 once, out of order: C0,
    // C37, C74 and so on. No two cities are equal, and record order differs from key order.
    city += std::to_string(i * 37 % 300);
    records.push_back(zip_record(city, "", ""));
  }
  write_file_set(zip_declaration(), fs, records, {.page_size = 128, .cache_pages = 2});
  KeyedFile file(zip_declaration(), fs, error, {.page_size = 128, .cache_pages = 2});
  file.open();
  // Sets the key anew on each run, so the end reached by the run before does not matter.
  auto read_all = [&] {
    std::vector<std::int32_t> order;
    file.set(zip::kCityKey);
    while (!file.eof()) {
      file.next();
      order.push_back(file.pointer());
    }
    return order;
  };
  std::vector<std::int32_t> plain = read_all();
  file.cache(zip::kCityKey, 0.25);
  EXPECT_EQ(error.code(), error::kNone);
  EXPECT_EQ(read_all(), plain);
  file.release_cache(zip::kCityKey);
  EXPECT_EQ(read_all(), plain);
  // Guards the comparisons above, which would also hold if the runs stopped early in the same
  // place.
  EXPECT_EQ(plain.size(), 300u);
}

TEST_F(KeyedFileTest, ImportReplacesTheFileSetOnlyOnCommit) {
  write_file_set(zip_declaration(), fs, {zip_record("OLD", "", "")});
  {
    FileSetWriter writer(zip_declaration(), fs);
    ASSERT_EQ(writer.begin(), error::kNone);
    ASSERT_EQ(writer.append(zip_record("NEW", "", "")), error::kNone);
    // A record of the wrong length is refused; a zip record takes 27 characters.
    EXPECT_EQ(writer.append("too short"), error::kInvalidDataFile);
  }  // no commit: the temporaries go, the old files stay
  EXPECT_EQ(fs.list(),
            (std::vector<std::string>{"TALVERON.CITYKEY", "TALVERON.DAT", "TALVERON.LOCK",
                                      "TALVERON.STATEKEY", "TALVERON.ZIPKEY"}));
  KeyedFile file(zip_declaration(), fs, error);
  file.open();
  file.get(1);
  EXPECT_EQ(file.field(zip::kCity).substr(0, 3), "OLD");
  file.close();

  // Here the replacement is carried through, while the file is closed. Opening the same object
  // again must show the two new records and nothing of OLD.
  write_file_set(zip_declaration(), fs, {zip_record("NEW", "", ""), zip_record("NEWER", "", "")});
  file.open();
  ASSERT_EQ(error.code(), error::kNone);
  EXPECT_EQ(file.highest_record_number(), 2);
  file.get(1);
  EXPECT_EQ(file.field(zip::kCity).substr(0, 3), "NEW");
}

}  // namespace
}  // namespace talveron::data
