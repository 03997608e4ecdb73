#pragma once
// Helpers for the tests of locks, commits and damage: a scratch directory, every name of a
// directory with its bytes, and what an open file holds, by record number and in each key
// order.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "data/fs/file_system.h"
#include "data/keyed_file.h"

namespace talveron::data::testing {

// A fresh directory, removed with everything in it (made writable again first).
class ScratchDirectory {
 public:
  ScratchDirectory() {
    static std::atomic<int> serial{0};
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '-');  // a parameterized test's name has one
    path_ = std::filesystem::temp_directory_path() / ("talveron-set-" + std::to_string(::getpid()) +
                                                      "-" + test + "-" + std::to_string(serial++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string string() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Every name of a file system with the bytes it holds, read through the interface so that it
// serves every implementation. A name that cannot be read as a file (a directory) holds the
// text "<unreadable>".
using Listing = std::map<std::string, std::vector<std::uint8_t>>;

inline Listing listing(FileSystem& fs) {
  Listing out;
  auto names = fs.list_names();
  EXPECT_TRUE(names.ok()) << names.status;
  for (const std::string& name : names.value) {
    std::vector<std::uint8_t>& bytes = out[name];
    auto opened = fs.open(name, OpenMode::kReadOnly);
    auto size = opened.ok() ? opened.value->size() : Result<std::uint64_t>{0, opened.status};
    if (size.ok()) {
      bytes.resize(size.value);
      size.status = opened.value->read_at(0, bytes).status;
    }
    if (!size.ok()) bytes.assign({'<', 'u', 'n', 'r', 'e', 'a', 'd', 'a', 'b', 'l', 'e', '>'});
  }
  return out;
}

inline std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

// The names that one listing has and the other lacks, or that hold other bytes there.
inline std::vector<std::string> changed_names(const Listing& before, const Listing& after) {
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    if (it == after.end() || it->second != bytes) changed.push_back(name);
  }
  for (const auto& [name, bytes] : after) {
    if (before.count(name) == 0) changed.push_back(name);
  }
  return changed;
}

// Temporaries and journals: what a finished writer must never leave.
inline std::vector<std::string> unfinished_names(FileSystem& fs) {
  std::vector<std::string> found;
  for (const std::string& name : fs.list_names().value) {
    if (name.ends_with(".tmp") || name.ends_with(".COMMIT")) found.push_back(name);
  }
  return found;
}

// What a file holds: its records by number, and for each key the (number, record) pairs in
// the order NEXT reads them.
struct Contents {
  std::map<std::int32_t, std::string> by_number;
  std::vector<std::vector<std::pair<std::int32_t, std::string>>> by_key;
  bool operator==(const Contents&) const = default;
};

inline Contents read_contents(KeyedFile& file, LastError& error) {
  Contents out;
  for (std::int32_t n = 1; n <= file.highest_record_number(); ++n) {
    file.get(n);
    if (error.code() == error::kNone) {
      out.by_number[n] = std::string(file.record().begin(), file.record().end());
    }
  }
  out.by_key.resize(file.declaration().keys.size());
  for (int key = 0; key < static_cast<int>(out.by_key.size()); ++key) {
    file.set(key);
    // A key holds at most one entry per record number.
    for (std::int32_t guard = 0; guard <= file.highest_record_number(); ++guard) {
      file.next();
      if (error.code() != error::kNone) break;
      out.by_key[key].emplace_back(file.pointer(),
                                   std::string(file.record().begin(), file.record().end()));
    }
    EXPECT_EQ(error.code(), error::kRecordNotAvailable) << "reading key " << key;
  }
  return out;
}

// What a file with these records must hold: key order is the folded key value, then the record
// number.
inline Contents expected_contents(const FileDecl& decl,
                                  const std::map<std::int32_t, std::string>& records) {
  Contents out;
  out.by_number = records;
  for (int key = 0; key < static_cast<int>(decl.keys.size()); ++key) {
    std::vector<std::tuple<std::string, std::int32_t, std::string>> entries;
    for (const auto& [number, record] : records) {
      entries.emplace_back(key_value(decl, key, record), number, record);
    }
    std::sort(entries.begin(), entries.end());
    auto& order = out.by_key.emplace_back();
    for (const auto& [value, number, record] : entries) order.emplace_back(number, record);
  }
  return out;
}

inline std::map<std::int32_t, std::string> numbered(const std::vector<std::string>& records) {
  std::map<std::int32_t, std::string> out;
  for (std::size_t i = 0; i < records.size(); ++i) out[std::int32_t(i + 1)] = records[i];
  return out;
}

// Whether text names the number as a whole number ("record 13" names 13, not 1 or 3).
inline bool names_number(const std::string& text, std::int64_t number) {
  const std::string digits = std::to_string(number);
  for (std::size_t at = text.find(digits); at != std::string::npos;
       at = text.find(digits, at + 1)) {
    bool starts = at == 0 || !std::isdigit(static_cast<unsigned char>(text[at - 1]));
    std::size_t end = at + digits.size();
    bool ends = end == text.size() || !std::isdigit(static_cast<unsigned char>(text[end]));
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace talveron::data::testing
