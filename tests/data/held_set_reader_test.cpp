// Reading a set that a writer holds, from its data file alone: what the reader meets while the
// writer works (a slot being written, the file growing, a change, a new file put in place, an
// ADD taken back) gives the records as they stood, each whole, or an error naming the record;
// never a torn one.

#include "data/set/held_set_reader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/keyed_file.h"
#include "data/testing/forwarding_file.h"
#include "data/testing/memory_file_system.h"
#include "tests/data/data_test_support.h"

namespace talveron::data {
namespace {

using testing::zip_record;

constexpr Options kTiny{.page_size = 128, .cache_pages = 4};
const int kSlotSize = slot_size_for(zip_declaration().record_length);

std::uint64_t slot_offset(std::int32_t n) {
  return kDataHeaderSize + std::uint64_t(n - 1) * kSlotSize;
}

// A file system in memory whose files give a torn slot: while tears_left is above zero, each
// read that covers the slot `torn` gives it with its record half of other bytes, as a read
// during the write of that slot can.
class TearingFileSystem : public MemoryFileSystem {
 public:
  std::int32_t torn = 0;
  int tears_left = 0;

  Result<std::unique_ptr<File>> open(const std::string& name, OpenMode mode) override {
    auto opened = MemoryFileSystem::open(name, mode);
    if (!opened.ok() || name != "TALVERON.DAT") return opened;
    return {std::make_unique<Tearing>(std::move(opened.value), *this), {}};
  }

 private:
  class Tearing : public ForwardingFile {
   public:
    Tearing(std::unique_ptr<File> inner, TearingFileSystem& fs)
        : ForwardingFile(std::move(inner)), fs_(fs) {}
    Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
      auto got = ForwardingFile::read_at(offset, out);
      const std::uint64_t at = slot_offset(fs_.torn);
      if (got.ok() && fs_.tears_left > 0 && at >= offset && at + kSlotSize <= offset + got.value) {
        --fs_.tears_left;
        for (int i = 1; i < 14; ++i) out[at - offset + i] = 'X';
      }
      return got;
    }

   private:
    TearingFileSystem& fs_;
  };
};

using Records = std::map<std::int32_t, std::string>;

class HeldSet : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::write_file_set(
        zip_declaration(), fs,
        {zip_record("ALBANY", "NY", "12201"), zip_record("BOISE", "ID", "83701"),
         zip_record("CAMDEN", "NJ", "08101")});
    writer = std::make_unique<KeyedFile>(zip_declaration(), fs, error, kTiny);
    ASSERT_EQ(writer->open(), error::kNone);
  }

  // What the reader passes, by number; its status in `status`.
  Records read(HeldSetReader& reader, Status& status) {
    Records records;
    status = reader.read([&](std::int32_t number, const char* record) {
      records[number] = std::string(record, zip_declaration().record_length);
      return Status();
    });
    return records;
  }

  void add(const std::string& record) {
    testing::put_buffer(*writer, record);
    ASSERT_EQ(writer->add(), error::kNone);
  }

  // The data file's bytes changed in place, as the writer's own descriptor would change them.
  void write_in_place(std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
    auto file = fs.MemoryFileSystem::open("TALVERON.DAT", OpenMode::kReadWrite);
    ASSERT_TRUE(file.ok());
    ASSERT_EQ(file.value->write_at(offset, bytes), error::kNone);
  }

  TearingFileSystem fs;
  LastError error;
  std::unique_ptr<KeyedFile> writer;
};

TEST_F(HeldSet, ReadsTheRecordsWhileTheWriterHoldsTheSet) {
  add(zip_record("DOVER", "DE", "19901"));
  HeldSetReader reader(zip_declaration());
  ASSERT_EQ(reader.open(fs), error::kNone);
  EXPECT_EQ(reader.slot_count(), 4);
  Status status;
  const Records records = read(reader, status);
  EXPECT_EQ(status, error::kNone);
  EXPECT_EQ(records.size(), 4u);
  EXPECT_EQ(records.at(4), zip_record("DOVER", "DE", "19901"));
}

// A slot read during its write fails its CRC: it is read again until it passes, and the record
// is whole. One that never passes is damaged, and the read ends naming it.
TEST_F(HeldSet, ATornSlotIsReadAgainAndOneThatStaysTornIsNamed) {
  fs.torn = 2;
  HeldSetReader reader(zip_declaration());
  ASSERT_EQ(reader.open(fs), error::kNone);
  fs.tears_left = 3;
  Status status;
  Records records = read(reader, status);
  EXPECT_EQ(status, error::kNone);
  EXPECT_EQ(records.at(2), zip_record("BOISE", "ID", "83701"));
  EXPECT_EQ(fs.tears_left, 0);

  fs.tears_left = 1000;
  records = read(reader, status);
  EXPECT_EQ(status, error::kInvalidDataFile);
  EXPECT_EQ(status.detail(), "TALVERON.DAT: record 2 is damaged");
  EXPECT_EQ(records, (Records{{1, zip_record("ALBANY", "NY", "12201")}})) << "nothing after it";
}

// The writer goes on after the reader opened the file: records added since are not read (the
// slots to read are those the file held at the start), a change or a delete shows as it stands
// when its slot is read, whole.
TEST_F(HeldSet, ChangesAfterTheStartShowAsTheyStandWhenRead) {
  HeldSetReader reader(zip_declaration());
  ASSERT_EQ(reader.open(fs), error::kNone);
  add(zip_record("DOVER", "DE", "19901"));
  ASSERT_EQ(writer->get(2), error::kNone);
  testing::put_buffer(*writer, zip_record("BOZEMAN", "MT", "59715"));
  ASSERT_EQ(writer->put(), error::kNone);
  ASSERT_EQ(writer->get(3), error::kNone);
  ASSERT_EQ(writer->delete_record(), error::kNone);
  Status status;
  const Records records = read(reader, status);
  EXPECT_EQ(status, error::kNone);
  EXPECT_EQ(records, (Records{{1, zip_record("ALBANY", "NY", "12201")},
                              {2, zip_record("BOZEMAN", "MT", "59715")}}));
}

// An import puts a new data file in place under the name while the reader reads: the reader
// keeps the file it opened, and gives its records, none of the new one's.
TEST_F(HeldSet, ANewDataFilePutInPlaceLeavesTheOneBeingReadWhole) {
  writer.reset();
  HeldSetReader reader(zip_declaration());
  ASSERT_EQ(reader.open(fs), error::kNone);
  testing::write_file_set(zip_declaration(), fs, testing::zip_records(50));
  Status status;
  const Records records = read(reader, status);
  EXPECT_EQ(status, error::kNone);
  EXPECT_EQ(records.size(), 3u);
  EXPECT_EQ(records.at(3), zip_record("CAMDEN", "NJ", "08101"));
}

// An ADD whose write failed is taken back: its slot emptied again, or the file cut back to its
// old length. Counted when the reader opened the file, it was never a record, and the read ends
// before it. An empty slot before one in use is damage.
TEST_F(HeldSet, AnAddTakenBackEndsTheReadAndAnEmptySlotBeforeARecordIsDamage) {
  add(zip_record("DOVER", "DE", "19901"));
  const std::vector<std::uint8_t> empty(kSlotSize, 0);
  const std::vector<std::uint8_t> whole = fs.contents("TALVERON.DAT");
  for (bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut off" : "emptied");
    write_in_place(0, whole);
    HeldSetReader reader(zip_declaration());
    ASSERT_EQ(reader.open(fs), error::kNone);
    ASSERT_EQ(reader.slot_count(), 4);
    if (cut) {
      auto file = fs.MemoryFileSystem::open("TALVERON.DAT", OpenMode::kReadWrite);
      ASSERT_TRUE(file.ok());
      ASSERT_EQ(file.value->truncate(slot_offset(4)), error::kNone);
    } else {
      write_in_place(slot_offset(4), empty);
    }
    Status status;
    EXPECT_EQ(read(reader, status).size(), 3u);
    EXPECT_EQ(status, error::kNone);
  }

  HeldSetReader reader(zip_declaration());
  ASSERT_EQ(reader.open(fs), error::kNone);
  write_in_place(slot_offset(2), empty);
  Status status;
  read(reader, status);
  EXPECT_EQ(status, error::kInvalidDataFile);
  EXPECT_EQ(status.detail(), "TALVERON.DAT: record 2 is damaged");
}

TEST_F(HeldSet, OpenSaysWhatIsWrongWithTheDataFile) {
  HeldSetReader states(sta_declaration());
  EXPECT_EQ(states.open(fs), error::kFileNotFound);

  writer.reset();
  auto file = fs.MemoryFileSystem::open("TALVERON.DAT", OpenMode::kReadWrite);
  ASSERT_TRUE(file.ok());
  ASSERT_EQ(file.value->truncate(slot_offset(3)), error::kNone);  // the header counts 3
  HeldSetReader reader(zip_declaration());
  Status opened = reader.open(fs);
  EXPECT_EQ(opened, error::kInvalidDataFile);
  EXPECT_EQ(opened.detail(),
            "TALVERON.DAT: the data file holds records up to number 2, but its header says 3: "
            "the records after it are missing");
}

}  // namespace
}  // namespace talveron::data
