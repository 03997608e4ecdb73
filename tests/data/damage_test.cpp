// Damaged and foreign files: small fixtures with one flaw each, and random damage. Every one
// must give an error code (or, for key files, a rebuild) and never a crash or an endless loop.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "data/byte_order.h"
#include "data/crc32.h"
#include "data/keys/key_page.h"
#include "data/testing/memory_file_system.h"
#include "tests/data/data_test_support.h"

namespace talveron::data {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr Options kTiny{.page_size = 128, .cache_pages = 4};

std::vector<std::string> records(int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    out.push_back(testing::zip_record("TOWN " + std::to_string(i % 9), i % 3 ? "OH" : "in",
                                      std::to_string(43000 + i)));
  }
  return out;
}

// A key file's bytes with access to its pages, for making one precise flaw.
struct KeyFileBytes {
  Bytes bytes;
  int page_size() const { return int(load_u32(&bytes[12])); }
  std::uint32_t root() const { return load_u32(&bytes[24]); }
  std::uint8_t* page(std::uint32_t n) {
    std::size_t base = std::max(512, page_size());
    return &bytes[base + std::size_t(n - 1) * page_size()];
  }
  void reseal(std::uint32_t n) { seal_page(page(n), page_size()); }
  void reseal_header() { store_u32(&bytes[508], crc32c({bytes.data(), 508})); }
};

// Reads the whole key forwards (or backwards); returns the first error, kNone when it reached
// the end. Fails the test when the walk does not end.
ErrorCode walk(KeyedFile& file, LastError& error, int key, bool forward) {
  file.set(key);
  if (error.code()) return error.code();
  for (int steps = 0; steps < 100000; ++steps) {
    forward ? file.next() : file.previous();
    if (error.code() == error::kRecordNotAvailable) return error::kNone;
    if (error.code()) return error.code();
  }
  ADD_FAILURE() << "the walk did not end";
  return ErrorCode{-1};
}

// The first error met opening the file and reading every key both ways.
ErrorCode open_and_read(MemoryFileSystem& fs) {
  LastError error;
  KeyedFile file(zip_declaration(), fs, error, kTiny);
  file.open();
  if (error.code()) return error.code();
  for (int key = 0; key < 3; ++key) {
    for (bool forward : {true, false}) {
      if (ErrorCode e = walk(file, error, key, forward)) return e;
    }
  }
  return error::kNone;
}

struct Flaw {
  const char* name;
  std::function<void(MemoryFileSystem&)> damage;
  ErrorCode expected;  // from opening and reading every key
};

class DamagedFiles : public ::testing::Test {
 protected:
  void SetUp() override { testing::write_file_set(zip_declaration(), fs, records(30), kTiny); }

  // Applies f to the named key file's bytes and puts them back.
  static std::function<void(MemoryFileSystem&)> in_key(const char* name,
                                                       std::function<void(KeyFileBytes&)> f) {
    return [name, f](MemoryFileSystem& set) {
      KeyFileBytes k{set.contents(name)};
      f(k);
      set.set_contents(name, k.bytes);
    };
  }
  static std::function<void(MemoryFileSystem&)> in_data(std::function<void(Bytes&)> f) {
    return [f](MemoryFileSystem& set) {
      Bytes b = set.contents("TALVERON.DAT");
      f(b);
      set.set_contents("TALVERON.DAT", b);
    };
  }

  MemoryFileSystem fs;
};

TEST_F(DamagedFiles, EachFlawGivesItsError) {
  const Flaw flaws[] = {
      {"data file shorter than its header", in_data([](Bytes& b) { b.resize(100); }),
       error::kInvalidDataFile},
      {"data file of another program", in_data([](Bytes& b) { b.assign(600, 'x'); }),
       error::kInvalidDataFile},
      {"data header with another magic", in_data([](Bytes& b) { b[3] = 'X'; }),
       error::kInvalidDataFile},
      {"data header failing its check", in_data([](Bytes& b) { b[40] ^= 1; }),
       error::kInvalidDataFile},
      {"data header state failing its check", in_data([](Bytes& b) { b[482] ^= 1; }),
       error::kKeyFileMustBeRebuilt},
      // Slots past a clean file's count that hold no record are bytes written by something
      // else; empty ones are space the file grew by.
      {"random bytes after the last record", in_data([](Bytes& b) {
         std::mt19937 rng(3);
         for (int i = 0; i < 10240; ++i) b.push_back(std::uint8_t(rng()));
       }),
       error::kInvalidDataFile},
      {"empty slots after the last record", in_data([](Bytes& b) { b.resize(b.size() + 65536); }),
       error::kNone},
      {"key file of another program",
       [](MemoryFileSystem& target) { target.set_contents("TALVERON.ZIPKEY", Bytes(700, 7)); },
       error::kInvalidKeyFile},
      {"key file cut short",
       [](MemoryFileSystem& target) {
         Bytes b = target.contents("TALVERON.ZIPKEY");
         b.resize(b.size() - 100);
         target.set_contents("TALVERON.ZIPKEY", b);
       },
       error::kInvalidKeyFile},
      {"key header failing its check",
       in_key("TALVERON.ZIPKEY", [](KeyFileBytes& k) { k.bytes[30] ^= 1; }),
       error::kInvalidKeyFile},
      {"key header naming a root outside the file",
       in_key("TALVERON.ZIPKEY",
              [](KeyFileBytes& k) {
                store_u32(&k.bytes[24], 9999);
                k.reseal_header();
              }),
       error::kInvalidKeyFile},
      {"key header with a height its root does not have",
       in_key("TALVERON.CITYKEY",
              [](KeyFileBytes& k) {
                store_u32(&k.bytes[28], load_u32(&k.bytes[28]) + 1);
                k.reseal_header();
              }),
       error::kInvalidKeyFile},
      {"leaf failing its check",
       in_key("TALVERON.CITYKEY", [](KeyFileBytes& k) { k.page(1)[40] ^= 1; }),
       error::kInvalidKeyFile},
      {"branch child outside the file",
       in_key("TALVERON.STATEKEY",
              [](KeyFileBytes& k) {
                store_u32(k.page(k.root()) + 8, 5000);
                k.reseal(k.root());
              }),
       error::kInvalidKeyFile},
      {"branch that is its own child",
       in_key("TALVERON.STATEKEY",
              [](KeyFileBytes& k) {
                store_u32(k.page(k.root()) + 8, k.root());
                k.reseal(k.root());
              }),
       error::kInvalidKeyFile},
      {"leaf chain that loops back",
       in_key("TALVERON.CITYKEY",
              [](KeyFileBytes& k) {
                store_u32(k.page(2) + 8, 1);
                k.reseal(2);
              }),
       error::kInvalidKeyFile},
      {"leaf entries out of order",
       in_key("TALVERON.ZIPKEY",
              [](KeyFileBytes& k) {
                std::uint8_t* p = k.page(1);
                PageFormat f = page_format(k.page_size(), 9, 9 + 27);
                std::swap_ranges(leaf_entry(p, f, 0), leaf_entry(p, f, 0) + f.entry_size,
                                 leaf_entry(p, f, 1));
                k.reseal(1);
              }),
       error::kInvalidKeyFile},
      // Numbers run from 1 to 2^31 - 1: the step to the entry before (after) one with number 0
      // (0xFFFFFFFF) would wrap round to the entry itself, and PREVIOUS (NEXT) would read it
      // for ever.
      {"leaf entry with record number 0",
       in_key("TALVERON.CITYKEY",
              [](KeyFileBytes& k) {
                PageFormat f = page_format(k.page_size(), 27 + 4, 27 + 4 + 27);
                store_be32(leaf_entry(k.page(2), f, 0) + 27, 0);
                k.reseal(2);
              }),
       error::kInvalidKeyFile},
      {"leaf entry with a record number above the largest",
       in_key("TALVERON.ZIPKEY",
              [](KeyFileBytes& k) {
                PageFormat f = page_format(k.page_size(), 9, 9 + 27);
                std::uint8_t* p = k.page(1);
                store_be32(leaf_entry(p, f, page_count(p) - 1) + 5, 0xFFFFFFFF);
                k.reseal(1);
              }),
       error::kInvalidKeyFile},
      {"branch page where a leaf belongs",
       in_key("TALVERON.ZIPKEY",
              [](KeyFileBytes& k) {
                k.page(1)[0] = kBranchPage;
                k.page(1)[1] = 1;
                k.reseal(1);
              }),
       error::kInvalidKeyFile},
  };
  for (const Flaw& flaw : flaws) {
    SCOPED_TRACE(flaw.name);
    MemoryFileSystem copy;
    for (const std::string& name : fs.list()) copy.set_contents(name, fs.contents(name));
    flaw.damage(copy);
    EXPECT_EQ(open_and_read(copy), flaw.expected);
  }
}

TEST_F(DamagedFiles, DamagedRecordSlots) {
  Bytes b = fs.contents("TALVERON.DAT");
  b[512 + 32 * 4 + 10] ^= 0x20;                                      // record 5
  std::fill(b.begin() + 512 + 32 * 2, b.begin() + 512 + 32 * 3, 0);  // record 3: an empty slot
  b.resize(b.size() + 32 * 100, 0);  // empty slots at the end are no records
  fs.set_contents("TALVERON.DAT", b);
  LastError error;
  KeyedFile file(zip_declaration(), fs, error, kTiny);
  file.open();
  ASSERT_EQ(error.code(), error::kNone);
  EXPECT_EQ(file.highest_record_number(), 30);
  for (std::int32_t n : {3, 5}) {
    file.get(n);
    EXPECT_EQ(error.code(), error::kInvalidDataFile) << n;
  }
  file.get(6);
  EXPECT_EQ(error.code(), error::kNone);
  file.build();
  EXPECT_EQ(error.code(), error::kInvalidDataFile);
}

// Random damage: bytes flipped anywhere in one file, with the page or header checks sometimes
// made to match again so that the structural checks meet the damage too.
TEST_F(DamagedFiles, RandomDamageNeverCrashes) {
  std::vector<std::string> names;
  for (const std::string& name : fs.list()) {
    if (!fs.contents(name).empty()) names.push_back(name);  // not the empty lock file
  }
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    MemoryFileSystem copy;
    for (const std::string& name : names) copy.set_contents(name, fs.contents(name));
    const std::string& victim = names[rng() % names.size()];
    Bytes b = copy.contents(victim);
    int flips = 1 + rng() % 3;
    for (int i = 0; i < flips; ++i) b[rng() % b.size()] ^= std::uint8_t(1 + rng() % 255);
    bool key_file = victim != "TALVERON.DAT";
    if (key_file && rng() % 2) {
      KeyFileBytes k{b};
      if (k.page_size() == 256) {
        for (std::uint32_t n = 1; 512 + n * 256 <= k.bytes.size(); ++n) k.reseal(n);
      }
      k.reseal_header();
      b = k.bytes;
    }
    copy.set_contents(victim, b);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + victim);
    ErrorCode code;
    try {
      code = open_and_read(copy);
    } catch (const LayoutMismatch&) {
      code = ErrorCode{-2};
    }
    if (key_file) {
      // The data file is whole: after BUILD everything is sound again.
      LastError error;
      KeyedFile file(zip_declaration(), copy, error, kTiny);
      file.build();
      EXPECT_EQ(error.code(), error::kNone) << "first error was " << code;
      testing::expect_sound(file);
    }
  }
}

// The files are checked with CRC-32C (docs/file-format.md); its standard check value.
TEST(Checksum, IsCrc32c) {
  const std::string text = "123456789";
  EXPECT_EQ(crc32c({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}), 0xE3069283u);
  EXPECT_EQ(crc32c({}), 0u);
}

TEST(LayoutMismatch, NamesTheFileAndTheDifference) {
  static constexpr FieldDecl kShortFields[] = {{"CITY", 0, 16}, {"STATE", 16, 2}, {"ZIP", 18, 5}};
  static constexpr int kCity[] = {0};
  static constexpr KeyDecl kOneKey[] = {{"CITYKEY", kCity, false}};
  FileDecl short_records = zip_declaration();
  short_records.record_length = 23;
  short_records.fields = kShortFields;
  FileDecl other_keys = zip_declaration();
  other_keys.keys = kOneKey;
  FileDecl unique_zip = zip_declaration();
  static KeyDecl keys[3] = {zip_declaration().keys[0], zip_declaration().keys[1],
                            zip_declaration().keys[2]};
  keys[1].unique = true;
  unique_zip.keys = keys;
  FileDecl states_as_zip = sta_declaration();
  states_as_zip.name = "TALVERON.DAT";
  // The stored words are the file's: a foreign file's may hold what clears a terminal.
  static constexpr FieldDecl kControlName[] = {
      {"CITY\x1b[2J", 0, 20}, {"STATE", 20, 2}, {"ZIP", 22, 5}};
  FileDecl control_name = zip_declaration();
  control_name.fields = kControlName;

  struct Row {
    const FileDecl* written;
    std::string message;
  };
  const Row rows[] = {
      {&states_as_zip, "TALVERON.DAT: record prefix is STA, the program expects ZIP"},
      {&short_records, "TALVERON.DAT: record length is 23 bytes, the program expects 27"},
      {&other_keys, "TALVERON.DAT: the file has 1 key, the program expects 3"},
      {&control_name,
       "TALVERON.DAT: field 1 is CITY\\e[2J at offset 0, width 20, the program expects CITY at "
       "offset 0, width 20"},
      {&unique_zip,
       "TALVERON.DAT: key 2 is ZIPKEY (ZIP), unique, the program expects ZIPKEY (ZIP), "
       "duplicates allowed"},
  };
  for (const Row& row : rows) {
    MemoryFileSystem fs;
    testing::write_file_set(*row.written, fs, {});
    LastError error;
    KeyedFile file(zip_declaration(), fs, error);
    try {
      file.open();
      ADD_FAILURE() << "opened a file of another layout: " << row.message;
    } catch (const LayoutMismatch& mismatch) {
      EXPECT_EQ(std::string(mismatch.what()), row.message);
    }
    EXPECT_FALSE(file.is_open());
  }
}

}  // namespace
}  // namespace talveron::data
