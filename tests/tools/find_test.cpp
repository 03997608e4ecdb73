// find: the ZIP codes whose city, state or zip starts with a prefix, read through the key.
#include "tools/talveron-db/find.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "data/keyed_file.h"
#include "data/set/file_set_writer.h"
#include "data/testing/faulty_file_system.h"
#include "data/testing/memory_file_system.h"
#include "tests/tools/tool_fixture.h"

namespace talveron::dbtool {
namespace {

// The rows become records 1 to 8 in the order written. That order is sorted by neither city, state
// nor zip, so a listing in record order cannot pass for one in key order.
class Find : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    write_file("zips.csv",
               "city,state,zip\n"
               "Austin,TX,78701\n"
               "SANDY,UT,84070\n"
               "AUSTIN,TX,78702\n"
               "San Jose,CA,95112\n"
               "austin,MN,55912\n"
               "Ca\xC3\xB1on City,CO,81212\n"
               "Port Jefferson Station,NY,11776\n"
               "Holtsville,NY,00501\n");
    ASSERT_EQ(run({"import", "zips", path("zips.csv")}).status, 0);
  }
};

// Letter case is ignored, but a blank in the prefix counts: "san " finds San Jose and not SANDY.
// Rows with equal cities follow their state, so austin,MN (record 5) comes before Austin,TX
// (record 1) and AUSTIN,TX (record 3).
TEST_F(Find, PrintsTheMatchesInKeyOrderAsCsv) {
  struct Case {
    std::string key, prefix;
    std::vector<std::string> rows;  // none: status 1
  } cases[] = {
      {"city", "aus", {"austin,MN,55912", "Austin,TX,78701", "AUSTIN,TX,78702"}},
      {"city", "AUSTIN", {"austin,MN,55912", "Austin,TX,78701", "AUSTIN,TX,78702"}},
      {"city", "san", {"San Jose,CA,95112", "SANDY,UT,84070"}},
      {"city", "san ", {"San Jose,CA,95112"}},
      {"city", "ca\xC3\xB1", {"Ca\xC3\xB1on City,CO,81212"}},
      {"city", "Port Jefferson Station", {"Port Jefferson Stati,NY,11776"}},  // cut as stored
      {"city", "Austin Heights", {}},
      {"city", "b", {}},
      {"city", "zzz", {}},  // after the last entry
      {"state", "n", {"Holtsville,NY,00501", "Port Jefferson Stati,NY,11776"}},
      {"state", "tx", {"Austin,TX,78701", "AUSTIN,TX,78702"}},
      {"zip", "0", {"Holtsville,NY,00501"}},
      {"zip", "787", {"Austin,TX,78701", "AUSTIN,TX,78702"}},
      {"zip", "787011", {"Austin,TX,78701"}},  // cut to the field, as an import cuts it
      {"zip", "8", {"Ca\xC3\xB1on City,CO,81212", "SANDY,UT,84070"}},
      {"zip",
       "",
       {"Holtsville,NY,00501", "Port Jefferson Stati,NY,11776", "austin,MN,55912",
        "Austin,TX,78701", "AUSTIN,TX,78702", "Ca\xC3\xB1on City,CO,81212", "SANDY,UT,84070",
        "San Jose,CA,95112"}},
  };
  for (const auto& c : cases) {
    RunResult found = run({"find", c.key, c.prefix});
    // Finding nothing gives status 1 but is not reported as an error: the header row is still
    // printed and stderr stays empty.
    EXPECT_EQ(found.status, c.rows.empty() ? 1 : 0) << c.key << " " << c.prefix;
    std::string want = "city,state,zip\n";
    for (const auto& row : c.rows) want += row + "\n";
    EXPECT_EQ(found.out, want) << c.key << " '" << c.prefix << "'";
    EXPECT_EQ(found.err, "");
  }
}

TEST_F(Find, NeedsCurrentKeys) {
  // The data file is left whole and just the key this find reads is removed. The command must then
  // refuse and name the remedy, not fall back on reading the records.
  std::remove(path("TALVERON.CITYKEY").c_str());
  RunResult found = run({"find", "city", "aus"});
  EXPECT_EQ(found.status, 1);
  EXPECT_EQ(found.err,
            "talveron-db: the key files of TALVERON.DAT must be rebuilt before a find: run "
            "talveron-db rebuild\n");
}

// Gives five digits from 10000 to 99998, then starts again: 89998 gives 99998 and 89999 gives
// 10000. In the large set ZIP codes therefore repeat.
std::string zip_of(int i) { return std::to_string(10000 + i % 89999); }

// A set of `count` ZIP codes in memory, three of them in Zzyzx, the others in 5,000 towns.
void make_set(data::FileSystem& fs, int count) {
  const data::FileDecl& decl = data::zip_declaration();
  data::FileSetWriter writer(decl, fs);
  ASSERT_EQ(writer.begin(), data::error::kNone);
  std::string record;
  // Works on the current `record` through the reference capture, and clips the text to the field's
  // width so that it cannot run into the next field.
  auto put = [&](int field, const std::string& text) {
    const data::FieldDecl& f = decl.fields[static_cast<std::size_t>(field)];
    std::memcpy(record.data() + f.offset, text.data(),
                std::min<std::size_t>(text.size(), static_cast<std::size_t>(f.width)));
  };
  for (int i = 0; i < count; ++i) {
    // Blanking the whole record first gives memcpy its full length to write into, and keeps the
    // tail of a longer town name from showing behind a shorter one.
    record.assign(static_cast<std::size_t>(decl.record_length), ' ');
    put(data::zip::kCity, i % (count / 3) == 7 ? "Zzyzx" : "Town " + std::to_string(i % 5000));
    put(data::zip::kState, "CA");
    put(data::zip::kZip, zip_of(i));
    ASSERT_EQ(writer.append(record), data::error::kNone);
  }
  ASSERT_EQ(writer.commit(), data::error::kNone);
}

// The cost of a find is a descent of the key and the pages of what it finds: it does not grow
// with the file.
TEST(FindCost, ReadsAFewPagesWhateverTheSizeOfTheFile) {
  std::int64_t calls[2] = {};
  const int sizes[2] = {3'000, 300'000};
  for (int i = 0; i < 2; ++i) {
    data::MemoryFileSystem memory;
    make_set(memory, sizes[i]);
    data::FaultyFileSystem counting(memory);
    // The set was built straight through `memory`, so the count holds what the find does and
    // nothing of the writing.
    counting.reset();
    std::ostringstream out, err;
    Progress progress;
    EXPECT_TRUE(
        find_records(counting, ExportOrder::kCity, "zzy", OutputFormat::kCsv, out, err, progress));
    calls[i] = counting.calls();
    // Gives the ZIP codes 10007, 11007 and 12007 for 3,000 records, and 10007, 20008 and 30009 for
    // 300,000, where zip_of has wrapped. They still rise with the record number.
    const int third = sizes[i] / 3;
    EXPECT_EQ(out.str(), "city,state,zip\nZzyzx,CA," + zip_of(7) + "\nZzyzx,CA," +
                             zip_of(third + 7) + "\nZzyzx,CA," + zip_of(2 * third + 7) + "\n")
        << sizes[i];
  }
  std::printf("file-system calls of a find: %lld for 3,000 records, %lld for 300,000\n",
              static_cast<long long>(calls[0]), static_cast<long long>(calls[1]));
  EXPECT_LT(calls[0], 40) << "file-system calls for 3,000 records";
  // A hundred times the records may cost six more calls, room for a deeper key. A scan of the file
  // would go far beyond that.
  EXPECT_LE(calls[1], calls[0] + 6)
      << "file-system calls for 300,000 records, against " << calls[0] << " for 3,000";
}

}  // namespace
}  // namespace talveron::dbtool
