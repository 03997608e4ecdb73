// Building key files from a stream of sorted entries: key values fold as fold_case() does; the
// streaming writer gives, byte for byte, the file of the reference bulk load below for counts
// around every page boundary; unique keys with equal values are found even when they meet only
// in the merge; the keys sorted at once on threads of their own give the same bytes as one after
// the other; their sorted runs are scratch files; and comparing a tree with the records finds
// the first entry that differs.

#include "data/keys/key_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <set>

#include "data/byte_order.h"
#include "data/data_file.h"
#include "data/fs/serialized_file_system.h"
#include "data/testing/forwarding_file.h"
#include "data/testing/memory_file_system.h"
#include "tests/data/data_test_support.h"

namespace talveron::data {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The bulk load as the key files have always been written, the whole level in memory at once:
// the reference that the streaming writer must match byte for byte.
namespace reference {

std::vector<int> spread(std::size_t items, int capacity, int minimum) {
  std::size_t pages = std::max<std::size_t>(1, (items + capacity - 1) / capacity);
  std::vector<int> counts(pages, capacity);
  int last = static_cast<int>(items - (pages - 1) * capacity);
  counts.back() = last;
  if (pages >= 2 && last < minimum) {
    int both = capacity + last;
    counts[pages - 2] = (both + 1) / 2;
    counts[pages - 1] = both - (both + 1) / 2;
  }
  return counts;
}

Bytes key_file(KeyFileHeader header, const std::vector<Bytes>& entries) {
  const PageFormat f = page_format(header.page_size, header.key_length + 4,
                                   header.key_length + 4 + header.record_length);
  Bytes file(key_pages_offset(f.page_size), 0);
  std::vector<std::uint8_t> page(f.page_size);
  std::uint32_t next_page = 1;
  std::vector<int> counts = spread(entries.size(), f.leaf_capacity, f.leaf_min());
  std::vector<Bytes> firsts;
  std::vector<std::uint32_t> pages;
  std::size_t at = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    std::fill(page.begin(), page.end(), 0);
    std::uint32_t link = i + 1 < counts.size() ? next_page + 1 : 0;
    set_page_header(page.data(), kLeafPage, 0, counts[i], link);
    for (int j = 0; j < counts[i]; ++j) {
      std::memcpy(leaf_entry(page.data(), f, j), entries[at + j].data(), f.entry_size);
    }
    firsts.push_back(counts[i] > 0 ? Bytes(entries[at].begin(), entries[at].begin() + f.key_size)
                                   : Bytes(f.key_size, 0));
    at += counts[i];
    pages.push_back(next_page++);
    seal_page(page.data(), f.page_size);
    file.insert(file.end(), page.begin(), page.end());
  }
  int level = 1;
  while (pages.size() > 1) {
    counts = spread(pages.size(), f.branch_capacity + 1, f.branch_min() + 1);
    std::vector<Bytes> level_firsts;
    std::vector<std::uint32_t> level_pages;
    std::size_t first = 0;
    for (int children : counts) {
      std::fill(page.begin(), page.end(), 0);
      set_page_header(page.data(), kBranchPage, level, children - 1, pages[first]);
      for (int j = 1; j < children; ++j) {
        std::uint8_t* s = separator(page.data(), f, j - 1);
        std::memcpy(s, firsts[first + j].data(), f.key_size);
        store_u32(s + f.key_size, pages[first + j]);
      }
      level_firsts.push_back(firsts[first]);
      level_pages.push_back(next_page++);
      first += children;
      seal_page(page.data(), f.page_size);
      file.insert(file.end(), page.begin(), page.end());
    }
    firsts = std::move(level_firsts);
    pages = std::move(level_pages);
    ++level;
  }
  header.meta = {.root = pages[0],
                 .height = static_cast<std::uint32_t>(level),
                 .page_count = next_page - 1,
                 .free_head = 0,
                 .entry_count = entries.size()};
  Bytes head = encode_key_header(header);
  std::copy(head.begin(), head.end(), file.begin());
  return file;
}

}  // namespace reference

// Sorted entries with distinct keys: random key values, record numbers 1, 2, ...
std::vector<Bytes> sorted_entries(const PageFormat& f, std::size_t count) {
  std::mt19937 random(static_cast<unsigned>(count));
  std::vector<Bytes> entries;
  for (std::size_t i = 0; i < count; ++i) {
    Bytes e(f.entry_size);
    for (int j = 0; j < f.key_size - 4; ++j) e[j] = "AB "[random() % 3];
    store_be32(&e[f.key_size - 4], static_cast<std::uint32_t>(i + 1));
    for (int j = f.key_size; j < f.entry_size; ++j) e[j] = 'a' + random() % 26;
    entries.push_back(std::move(e));
  }
  std::sort(entries.begin(), entries.end(), [&](const Bytes& a, const Bytes& b) {
    return std::memcmp(a.data(), b.data(), f.key_size) < 0;
  });
  return entries;
}

struct WriterCase {
  const char* name;
  const FileDecl& decl;
  int key;
  int page_size;
  std::size_t max_count;
};

TEST(KeyFileWriter, WritesTheFileOfTheBulkLoad) {
  const WriterCase cases[] = {
      {"ZIPKEY, tiny pages", zip_declaration(), zip::kZipKey, 128, 3000},
      {"CITYKEY, tiny pages", zip_declaration(), zip::kCityKey, 128, 3000},
      {"CITYKEY, real pages", zip_declaration(), zip::kCityKey, 4096, 20000},
  };
  for (const WriterCase& c : cases) {
    KeyFileHeader header = new_key_header(c.decl, c.key, c.page_size, 0x1234, 7);
    const PageFormat f = page_format(header.page_size, header.key_length + 4,
                                     header.key_length + 4 + header.record_length);
    // Counts at each boundary: no entry and one; a leaf less one, full, and one more (two
    // leaves that share); full branches, and one entry more (one more level).
    const std::size_t leaf = f.leaf_capacity;
    const std::size_t two_levels = leaf * (f.branch_capacity + 1);
    const std::size_t three_levels = two_levels * (f.branch_capacity + 1);
    const std::set<std::size_t> counts = {0,
                                          1,
                                          leaf - 1,
                                          leaf,
                                          leaf + 1,
                                          2 * leaf,
                                          2 * leaf + 1,
                                          two_levels,
                                          two_levels + 1,
                                          three_levels,
                                          three_levels + 1,
                                          three_levels + leaf + 1};
    std::set<std::uint32_t> heights;
    for (std::size_t count : counts) {
      if (count > c.max_count) continue;
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(count) + " entries");
      std::vector<Bytes> entries = sorted_entries(f, count);
      MemoryFileSystem fs;
      auto file = fs.open("KEY", OpenMode::kCreateTruncate).value;
      KeyFileWriter writer(*file, header, count);
      for (const Bytes& e : entries) ASSERT_EQ(writer.add(e.data()), error::kNone);
      ASSERT_EQ(writer.finish(), error::kNone);
      Bytes written = fs.contents("KEY");
      Bytes expected = reference::key_file(header, entries);
      ASSERT_EQ(written.size(), expected.size());
      auto differ = std::mismatch(written.begin(), written.end(), expected.begin());
      ASSERT_TRUE(differ.first == written.end())
          << "the bytes differ from offset " << differ.first - written.begin();

      KeyFileHeader read;
      ASSERT_TRUE(decode_key_header(written.data(), written.size(), read));
      heights.insert(read.meta.height);
      KeyTree tree(*file, "KEY", f, read.meta, 8);
      std::vector<std::string> problems;
      std::size_t seen = 0;
      tree.check(problems, [&](const std::uint8_t* entry) {
        EXPECT_TRUE(seen < count && std::memcmp(entry, entries[seen].data(), f.entry_size) == 0);
        ++seen;
      });
      EXPECT_TRUE(problems.empty()) << problems.front();
      EXPECT_EQ(seen, count);
    }
    EXPECT_GE(heights.size(), 3u) << c.name << ": the counts should reach three heights";
  }
}

TEST(KeyFileWriter, RefusesAnotherCountThanAnnounced) {
  KeyFileHeader header = new_key_header(zip_declaration(), zip::kZipKey, 128, 1, 1);
  const PageFormat f = page_format(header.page_size, header.key_length + 4,
                                   header.key_length + 4 + header.record_length);
  std::vector<Bytes> entries = sorted_entries(f, 3);
  MemoryFileSystem fs;
  auto file = fs.open("KEY", OpenMode::kCreateTruncate).value;
  KeyFileWriter fewer(*file, header, 3);
  ASSERT_EQ(fewer.add(entries[0].data()), error::kNone);
  EXPECT_TRUE(fewer.finish().failed());
  KeyFileWriter more(*file, header, 1);
  ASSERT_EQ(more.add(entries[0].data()), error::kNone);
  EXPECT_TRUE(more.add(entries[1].data()).failed());
}

// State abbreviations, all different once folded: digits and capitals.
std::vector<std::string> distinct_states(int count) {
  const std::string chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    std::string abb{chars[i / 36 % 36], chars[i % 36]};
    records.push_back(testing::sta_record(abb, "STATE " + std::to_string(i)));
  }
  std::shuffle(records.begin(), records.end(), std::mt19937(11));
  return records;
}

constexpr std::size_t kTinyMemory = 3000;  // a few dozen entries per run

// Writes the key file of the records, numbered 1, 2, ..., through a builder.
Status build_key(FileSystem& fs, const FileDecl& decl, int key,
                 const std::vector<std::string>& records, const std::string& name) {
  KeySetBuilder builder(fs, decl, kTinyMemory, ".run.tmp");
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (Status e = builder.add(records[i].data(), static_cast<std::int32_t>(i + 1))) return e;
  }
  auto file = fs.open(name, OpenMode::kCreateTruncate).value;
  return builder.write_key_file(key, *file, new_key_header(decl, key, 128, 1, 1));
}

TEST(KeySetBuilder, UniqueKeyWithEqualValuesGives40) {
  std::vector<std::string> records = distinct_states(600);
  MemoryFileSystem fs;
  EXPECT_EQ(build_key(fs, sta_declaration(), sta::kAbbKey, records, "ABBKEY"), error::kNone);
  // One value in two cases, in the first run and in the last: they meet only in the merge.
  records.insert(records.begin(), testing::sta_record("QQ", "FIRST"));
  records.push_back(testing::sta_record("qq", "LAST"));
  EXPECT_EQ(build_key(fs, sta_declaration(), sta::kAbbKey, records, "ABBKEY"),
            error::kCreatesDuplicateKey);
  // Equal values are fine where the key is not unique.
  EXPECT_EQ(
      build_key(fs, zip_declaration(), zip::kZipKey,
                {testing::zip_record("A", "", "1"), testing::zip_record("B", "", "1")}, "ZIPKEY"),
      error::kNone);
  EXPECT_EQ(fs.list(), (std::vector<std::string>{"ABBKEY", "ZIPKEY"})) << "a run file was left";
}

// Where the record with this index lies in key order, from 1 (the abbreviations are distinct
// and need no folding).
std::uint64_t rank_of(const std::vector<std::string>& records, std::size_t index) {
  std::string abb = records[index].substr(0, 2);
  return 1 + std::count_if(records.begin(), records.end(),
                           [&](const std::string& r) { return r.substr(0, 2) < abb; });
}

struct CompareCase {
  const char* name;
  std::function<void(std::vector<std::string>&)> change;  // the records, once the tree is made
  std::function<std::uint64_t(const std::vector<std::string>&)> first_difference;
  std::uint64_t record_entries;
  bool equal_key_values;
};

TEST(KeySetBuilder, ComparesATreeWithTheRecords) {
  using Records = std::vector<std::string>;
  const Records records = distinct_states(300);
  const CompareCase cases[] = {
      {"the same records", [](Records&) {}, [](const Records&) { return 0; }, 300, false},
      {"a record changed", [](Records& r) { r[150][10] = '#'; },
       [](const Records& r) { return rank_of(r, 150); }, 300, false},
      {"a record more, last in order",
       [](Records& r) { r.push_back(testing::sta_record("~~", "LAST")); },
       [](const Records&) { return 0; }, 301, false},
      {"a record fewer", [](Records& r) { r.pop_back(); },
       [&](const Records&) { return rank_of(records, 299); }, 299, false},
      {"a value twice", [](Records& r) { r.push_back(testing::sta_record(r[7].substr(0, 2), "")); },
       [](const Records& r) { return rank_of(r, 7) + 1; }, 301, true},
  };
  MemoryFileSystem fs;
  ASSERT_EQ(build_key(fs, sta_declaration(), sta::kAbbKey, records, "ABBKEY"), error::kNone);
  auto file = fs.open("ABBKEY", OpenMode::kReadOnly).value;
  Bytes bytes = fs.contents("ABBKEY");
  KeyFileHeader header;
  ASSERT_TRUE(decode_key_header(bytes.data(), bytes.size(), header));
  const PageFormat f = page_format(header.page_size, header.key_length + 4,
                                   header.key_length + 4 + header.record_length);
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.name);
    Records changed = records;
    c.change(changed);
    KeySetBuilder expected(fs, sta_declaration(), kTinyMemory, ".run.tmp");
    for (std::size_t i = 0; i < changed.size(); ++i) {
      ASSERT_EQ(expected.add(changed[i].data(), static_cast<std::int32_t>(i + 1)), error::kNone);
    }
    KeyTree tree(*file, "KEY", f, header.meta, 4);
    std::vector<std::string> problems;
    KeyComparison found;
    ASSERT_EQ(expected.compare_key(sta::kAbbKey, tree, problems, found), error::kNone);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(found.tree_entries, 300u);
    EXPECT_EQ(found.record_entries, c.record_entries);
    EXPECT_EQ(found.first_difference, c.first_difference(changed));
    EXPECT_EQ(found.equal_key_values, c.equal_key_values);
  }
}

// A key value holds each byte of its fields as fold_case() folds it, whether it is folded with
// others at once or alone: every byte value at every place of the record, for every key.
TEST(FoldKeyValue, FoldsEachByteAsFoldCaseDoes) {
  for (const FileDecl* decl : {&zip_declaration(), &sta_declaration()}) {
    for (int first = 0; first < 256; ++first) {
      std::string record(static_cast<std::size_t>(decl->record_length), ' ');
      for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<char>(first + 7 * i);
      for (int key = 0; key < static_cast<int>(decl->keys.size()); ++key) {
        Bytes expected;
        for (int field : decl->keys[key].components) {
          const FieldDecl& f = decl->fields[field];
          for (int i = 0; i < f.width; ++i) {
            expected.push_back(static_cast<std::uint8_t>(fold_case(record[f.offset + i])));
          }
        }
        Bytes folded(expected.size());
        fold_key_value(*decl, key, record.data(), folded.data());
        ASSERT_EQ(folded, expected) << decl->name << " key " << key << ", first byte " << first;
      }
    }
  }
}

// A new, empty file for each key of the declaration, and the header each is to get.
struct NewKeyFiles {
  NewKeyFiles(FileSystem& fs, const FileDecl& decl) {
    for (int key = 0; key < static_cast<int>(decl.keys.size()); ++key) {
      files.push_back(fs.open(key_file_name(decl, key), OpenMode::kCreateExclusive).value);
      targets.push_back(files.back().get());
      headers.push_back(new_key_header(decl, key, 128, 1, 1));
    }
  }
  std::vector<std::unique_ptr<File>> files;
  std::vector<File*> targets;
  std::vector<KeyFileHeader> headers;
};

// The key files of records with many equal key values in both cases, in a shuffled order,
// written by a builder that sorts as asked; run files left behind are a failure.
std::vector<Bytes> built_key_files(KeySorting sorting, std::size_t memory) {
  std::vector<std::string> records = testing::zip_records(2999);
  for (std::size_t i = 0; i < records.size(); i += 3)
    records[i].replace(22, 5, "7000" + std::to_string(i % 10));
  std::shuffle(records.begin(), records.end(), std::mt19937(5));
  const FileDecl& decl = zip_declaration();
  MemoryFileSystem fs;
  SerializedFileSystem shared(fs, FileCalls::kOneAtATime);  // the keys' threads call it at once
  {
    KeySetBuilder builder(shared, decl, memory, ".run.tmp", sorting);
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(builder.add(records[i].data(), static_cast<std::int32_t>(i + 1)), error::kNone);
    }
    NewKeyFiles keys(shared, decl);
    EXPECT_EQ(builder.write_key_files(keys.targets, keys.headers), error::kNone);
  }
  std::vector<Bytes> contents;
  for (int key = 0; key < static_cast<int>(decl.keys.size()); ++key) {
    contents.push_back(fs.contents(key_file_name(decl, key)));
  }
  EXPECT_EQ(fs.list().size(), decl.keys.size()) << "a run file was left";
  return contents;
}

// Every key sorted at once, each on a thread of its own, gives the very bytes of the keys
// sorted one after the other on the caller's thread: through many runs and merges, and in
// memory.
TEST(KeySetBuilder, ConcurrentSortingWritesTheSameKeyFiles) {
  for (std::size_t memory : {kTinyMemory, std::size_t{2} << 20}) {
    SCOPED_TRACE("sort memory " + std::to_string(memory));
    const std::vector<Bytes> on_caller = built_key_files(KeySorting::kOnCaller, memory);
    EXPECT_EQ(built_key_files(KeySorting::kConcurrent, memory), on_caller);
  }
}

// A file system whose writes throw, as one that runs out of memory does.
class ThrowingFileSystem : public MemoryFileSystem {
 public:
  Result<std::unique_ptr<File>> open(const std::string& name, OpenMode mode) override {
    Result<std::unique_ptr<File>> opened = MemoryFileSystem::open(name, mode);
    if (opened.ok()) opened.value = std::make_unique<ThrowingFile>(std::move(opened.value));
    return opened;
  }

 private:
  class ThrowingFile : public ForwardingFile {
   public:
    using ForwardingFile::ForwardingFile;
    Status write_at(std::uint64_t, std::span<const std::uint8_t>) override {
      throw std::bad_alloc();
    }
  };
};

// What a key's thread throws, spilling a run or writing its key file, is thrown on the caller's
// thread, by a later add() or by the writing, instead of ending the process; and the builder
// still goes cleanly.
TEST(KeySetBuilder, AnExceptionOnAKeysThreadIsThrownToTheCaller) {
  const FileDecl& decl = zip_declaration();
  const std::vector<std::string> records = testing::zip_records(2000);
  for (std::size_t memory : {kTinyMemory, std::size_t{4} << 20}) {
    SCOPED_TRACE("sort memory " + std::to_string(memory));
    ThrowingFileSystem fs;
    SerializedFileSystem shared(fs, FileCalls::kOneAtATime);
    KeySetBuilder builder(shared, decl, memory, ".run.tmp", KeySorting::kConcurrent);
    NewKeyFiles keys(shared, decl);
    EXPECT_THROW(
        {
          for (std::size_t i = 0; i < records.size(); ++i) {
            ASSERT_EQ(builder.add(records[i].data(), static_cast<std::int32_t>(i + 1)),
                      error::kNone);
          }
          (void)builder.write_key_files(keys.targets, keys.headers);
        },
        std::bad_alloc);
  }
}

// Names made or removed through the calls whose changes of name survive a crash, and through
// the scratch calls.
class NamingFileSystem : public MemoryFileSystem {
 public:
  Result<std::unique_ptr<File>> open(const std::string& name, OpenMode mode) override {
    if (mode == OpenMode::kCreateExclusive || mode == OpenMode::kCreateTruncate) {
      durable.push_back(name);
    }
    return MemoryFileSystem::open(name, mode);
  }
  Status remove(const std::string& name) override {
    durable.push_back(name);
    return MemoryFileSystem::remove(name);
  }
  Result<std::unique_ptr<File>> create_scratch(const std::string& name) override {
    scratch.push_back(name);
    return MemoryFileSystem::open(name, OpenMode::kCreateExclusive);
  }
  Status remove_scratch(const std::string& name) override {
    scratch.push_back(name);
    return MemoryFileSystem::remove(name);
  }

  std::vector<std::string> durable;
  std::vector<std::string> scratch;
};

// The sorted runs of an import (its keys sorted at once, through the writer's own file system)
// and of a rebuild are scratch files, made and removed only through the scratch calls, whose
// changes of name need not be synced; nothing else is.
TEST(KeySetBuilder, SortedRunsAreScratchFiles) {
  const FileDecl& decl = zip_declaration();
  const Options options{.page_size = 128, .cache_pages = 4, .sort_memory = kTinyMemory};
  const auto is_run = [](const std::string& name) { return name.ends_with(".run.tmp"); };
  NamingFileSystem fs;
  const auto expect_runs_were_scratch = [&] {
    EXPECT_EQ(fs.scratch.size(), 2 * decl.keys.size());  // one run file a key, made and removed
    EXPECT_TRUE(std::all_of(fs.scratch.begin(), fs.scratch.end(), is_run));
    EXPECT_TRUE(std::none_of(fs.durable.begin(), fs.durable.end(), is_run));
    const std::vector<std::string> left = fs.list();
    EXPECT_TRUE(std::none_of(left.begin(), left.end(), is_run));
  };
  {
    SCOPED_TRACE("import");
    testing::write_file_set(decl, fs, testing::zip_records(2000), options);
    expect_runs_were_scratch();
  }
  {
    SCOPED_TRACE("rebuild");
    fs.durable.clear();
    fs.scratch.clear();
    LastError error;
    KeyedFile file(decl, fs, error, options);
    file.build();
    ASSERT_EQ(error.code(), error::kNone) << error.detail();
    expect_runs_were_scratch();
  }
}

// check() of a whole file set whose records were changed behind the keys' back: it names what
// differs, in the sentences the tools show.
TEST(KeyedFileCheck, NamesWhatDiffersFromTheRecords) {
  const FileDecl& decl = sta_declaration();
  auto slot_at = [&](Bytes& data, std::int32_t number, bool live, const std::string& record) {
    std::size_t at = kDataHeaderSize + std::size_t(number - 1) * slot_size_for(decl.record_length);
    if (data.size() < at + slot_size_for(decl.record_length)) {
      data.resize(at + slot_size_for(decl.record_length), 0);
    }
    encode_slot(decl, live, record.data(), &data[at]);
  };
  struct Case {
    const char* name;
    std::function<void(Bytes&)> change;
    std::vector<std::string> problems;
    ErrorCode opened = error::kNone;  // what OPEN says
    std::string keys_unusable = "";   // why check could not compare the keys
  };
  const Case cases[] = {
      {"a name changed",
       [&](Bytes& d) { slot_at(d, 2, true, testing::sta_record("BB", "NEW")); },
       {"STATES.ABBKEY: entry 2 does not match the records"}},
      {"the last record deleted",
       [&](Bytes& d) { slot_at(d, 3, false, testing::sta_record("", "")); },
       {"STATES.ABBKEY: entry 3 does not match the records"}},
      // More slots than the clean header counts: the keys are stale before anything is read.
      {"a record added",
       [&](Bytes& d) { slot_at(d, 4, true, testing::sta_record("DD", "")); },
       {},
       error::kKeyFileMustBeRebuilt,
       "STATES.DAT holds records that its key files lack"},
      {"a value twice",
       [&](Bytes& d) { slot_at(d, 3, true, testing::sta_record("aa", "")); },
       {"STATES.ABBKEY: two records share a value of this unique key",
        "STATES.ABBKEY: entry 2 does not match the records"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    const Options options{.page_size = 128, .cache_pages = 4, .sort_memory = 1000};
    testing::write_file_set(decl, fs,
                            {testing::sta_record("AA", "A"), testing::sta_record("BB", "B"),
                             testing::sta_record("CC", "C")},
                            options);
    Bytes data = fs.contents("STATES.DAT");
    c.change(data);
    fs.set_contents("STATES.DAT", data);
    LastError error;
    KeyedFile file(decl, fs, error, options);
    file.open();
    ASSERT_EQ(error.code(), c.opened);
    const CheckReport report = file.check();
    EXPECT_EQ(report.problems, c.problems);
    EXPECT_EQ(report.keys_unusable, c.keys_unusable);
  }
}

}  // namespace
}  // namespace talveron::data
