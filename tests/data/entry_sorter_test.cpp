// The external sort: the same order as std::sort whether everything fits in memory, spills
// to two runs, or to so many that they are merged in more than one pass; the run file gone
// afterwards; every file failure reported.

#include "data/keys/entry_sorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "data/byte_order.h"
#include "data/testing/faulty_file_system.h"
#include "data/testing/memory_file_system.h"

namespace talveron::data {
namespace {

using Entry = std::vector<std::uint8_t>;

constexpr const char* kRunName = "KEY.run.tmp";

// Distinct entries in random order. Keys come from a two-letter alphabet, so that many share
// their first sixteen bytes and the order is often decided past them; the last four key bytes
// are a serial number (as a record number), which keeps keys distinct.
std::vector<Entry> random_entries(std::size_t count, int key_size, int entry_size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    Entry e(entry_size);
    for (int j = 0; j < key_size - 4; ++j) e[j] = random() % 4 ? 'A' : 'B';
    store_be32(&e[key_size - 4], static_cast<std::uint32_t>(i));
    for (int j = key_size; j < entry_size; ++j) e[j] = static_cast<std::uint8_t>(random());
    entries.push_back(std::move(e));
  }
  std::shuffle(entries.begin(), entries.end(), random);
  return entries;
}

std::vector<Entry> sorted_by_key(std::vector<Entry> entries, int key_size) {
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    return std::memcmp(a.data(), b.data(), key_size) < 0;
  });
  return entries;
}

// Adds every entry, finishes and reads them back. Returns the first failure, none when none.
Status sort_all(EntrySorter& sorter, const std::vector<Entry>& entries, std::vector<Entry>& out) {
  for (const Entry& e : entries) {
    if (Status failure = sorter.add(e.data())) return failure;
  }
  if (Status failure = sorter.finish()) return failure;
  for (;;) {
    const std::uint8_t* entry = nullptr;
    if (Status failure = sorter.next(entry)) return failure;
    if (!entry) return {};
    out.emplace_back(entry, entry + entries.front().size());
  }
}

struct SortCase {
  const char* name;
  int key_size;
  int entry_size;
  std::size_t budget;
  double fill;  // entries as a multiple of what one run holds
  std::size_t min_runs;
  std::size_t max_runs;
};

TEST(EntrySorter, GivesTheOrderOfStdSort) {
  const SortCase cases[] = {
      {"in memory, long keys", 31, 58, 1 << 20, 0.7, 0, 0},
      {"in memory, short keys", 9, 36, 1 << 20, 1.0, 0, 0},
      {"two runs, long keys", 31, 58, 1 << 16, 1.5, 2, 2},
      {"two runs, short keys", 9, 36, 1 << 16, 2.0, 2, 2},
      {"many runs, one merge", 31, 58, 1 << 20, 9.5, 10, 10},
      // A tiny buffer merges two runs at a time, so runs are merged into runs, pass after pass.
      {"many runs, merged in passes", 31, 58, 2000, 60.0, 61, 1000},
      {"many runs, short keys, in passes", 6, 29, 700, 40.5, 42, 1000},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    std::vector<Entry> out;
    std::vector<Entry> entries;
    {
      EntrySorter sorter(fs, kRunName, c.entry_size, c.key_size, c.budget);
      auto count = static_cast<std::size_t>(c.fill * double(sorter.capacity()));
      entries = random_entries(count, c.key_size, c.entry_size, 7);
      ASSERT_EQ(sort_all(sorter, entries, out), error::kNone);
      EXPECT_EQ(sorter.size(), count);
      EXPECT_GE(sorter.runs_written(), c.min_runs);
      EXPECT_LE(sorter.runs_written(), c.max_runs);
      EXPECT_EQ(fs.exists(kRunName), c.max_runs > 0);
    }
    EXPECT_EQ(out, sorted_by_key(entries, c.key_size));
    EXPECT_TRUE(fs.list().empty()) << "the run file outlived its sorter";
  }
}

TEST(EntrySorter, NoEntriesAtAll) {
  MemoryFileSystem fs;
  EntrySorter sorter(fs, kRunName, 58, 31, 4096);
  ASSERT_EQ(sorter.finish(), error::kNone);
  std::uint8_t dummy = 0;
  const std::uint8_t* entry = &dummy;
  ASSERT_EQ(sorter.next(entry), error::kNone);
  EXPECT_EQ(entry, nullptr);
  EXPECT_TRUE(fs.list().empty());
}

// Each file call in turn fails: the sort reports exactly that failure (and keeps reporting it),
// or, when the failed call was the last one (removing the run file), has sorted everything.
TEST(EntrySorter, EveryFileFailureIsReported) {
  const std::vector<Entry> entries = random_entries(300, 31, 58, 3);
  const std::vector<Entry> expected = sorted_by_key(entries, 31);
  MemoryFileSystem mem;
  FaultyFileSystem faulty(mem);
  std::int64_t calls = 0;  // in a run without faults
  {
    EntrySorter sorter(faulty, kRunName, 58, 31, 2000);
    std::vector<Entry> out;
    ASSERT_EQ(sort_all(sorter, entries, out), error::kNone);
    ASSERT_GT(sorter.runs_written(), 20u);
  }
  calls = faulty.calls();
  for (std::int64_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE("failure of call " + std::to_string(n));
    faulty.fail_call(n, ENOSPC);
    std::vector<Entry> out;
    {
      EntrySorter sorter(faulty, kRunName, 58, 31, 2000);
      Status failure = sort_all(sorter, entries, out);
      if (n < calls) {
        EXPECT_EQ(failure.system_error(), ENOSPC);
        const std::uint8_t* entry = nullptr;
        EXPECT_EQ(sorter.next(entry).system_error(), ENOSPC) << "a failure must stick";
      } else {
        EXPECT_EQ(failure, error::kNone);
        EXPECT_EQ(out, expected);
      }
    }
    EXPECT_TRUE(faulty.fault_happened());
    EXPECT_EQ(mem.exists(kRunName), n == calls) << "only a failed remove may leave the run file";
    mem.remove(kRunName);
  }
}

TEST(EntrySorter, ARunFileCutShortGivesAnError) {
  MemoryFileSystem fs;
  std::vector<Entry> entries = random_entries(500, 31, 58, 5);
  EntrySorter sorter(fs, kRunName, 58, 31, 1 << 14);
  for (const Entry& e : entries) ASSERT_EQ(sorter.add(e.data()), error::kNone);
  ASSERT_EQ(sorter.finish(), error::kNone);
  ASSERT_GE(sorter.runs_written(), 2u);
  {
    auto run_file = fs.open(kRunName, OpenMode::kReadWrite);
    ASSERT_TRUE(run_file.ok());
    ASSERT_TRUE(run_file.value->truncate(fs.contents(kRunName).size() - 58 * 3).ok());
  }
  Status failure;
  const std::uint8_t* entry = nullptr;
  std::size_t read = 0;
  while (!(failure = sorter.next(entry)) && entry) ++read;
  EXPECT_EQ(failure, error::kIoError);
  EXPECT_LT(read, entries.size());
}

}  // namespace
}  // namespace talveron::data
