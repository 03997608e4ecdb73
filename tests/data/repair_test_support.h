#pragma once
// What the repair tests share: tiny pages, the records a repaired set holds, a damaged slot;
// and (file_set_test_support.h) records by number and listings of the files.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/keyed_file.h"
#include "data/testing/memory_file_system.h"
#include "tests/data/data_test_support.h"
#include "tests/data/file_set_test_support.h"

namespace talveron::data::testing {

using Bytes = std::vector<std::uint8_t>;
using Records = std::map<std::int32_t, std::string>;

// Tiny pages; a sort memory of a few dozen entries: the copies and the keys sort through runs.
constexpr Options kTiny{.page_size = 128, .cache_pages = 2, .sort_memory = 6000};
constexpr int kCount = 60;
constexpr int kSlot = 32;

// Every record by number, read from a freshly opened file that must be sound.
inline Records sound_records(MemoryFileSystem& fs, const FileDecl& decl) {
  LastError error;
  KeyedFile file(decl, fs, error, kTiny);
  file.open();
  EXPECT_EQ(error.code(), error::kNone) << error.text() << " " << error.detail();
  Records records;
  if (error.code() != error::kNone) return records;
  expect_sound(file);
  for (std::int32_t n = 1; n <= file.highest_record_number(); ++n) {
    file.get(n);
    if (file.pointer() == n) records[n] = buffer_of(file);
  }
  return records;
}

inline void flip_slot(MemoryFileSystem& fs, std::int32_t number) {
  Bytes b = fs.contents("TALVERON.DAT");
  b[512 + std::size_t(number - 1) * kSlot + 3] ^= 0x10;
  fs.set_contents("TALVERON.DAT", b);
}

}  // namespace talveron::data::testing
