#pragma once
// Helpers shared by the data tests: records from text, and file sets written in one call.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "data/declarations.h"
#include "data/fs/file_system.h"
#include "data/keyed_file.h"
#include "data/set/file_set_writer.h"

namespace talveron::data::testing {

// A record of the declaration from its fields, each cut or blank-padded to its width.
inline std::string make_record(const FileDecl& decl, const std::vector<std::string_view>& fields) {
  std::string record(decl.record_length, ' ');
  for (std::size_t i = 0; i < fields.size() && i < decl.fields.size(); ++i) {
    const FieldDecl& f = decl.fields[i];
    record.replace(f.offset, std::min<std::size_t>(fields[i].size(), f.width), fields[i].data(),
                   std::min<std::size_t>(fields[i].size(), f.width));
  }
  return record;
}

inline std::string zip_record(std::string_view city, std::string_view state, std::string_view zip) {
  return make_record(zip_declaration(), {city, state, zip});
}

// count ZIP records with a few cities and states in both cases, the ZIP codes all different;
// salt makes another set of the same shape.
inline std::vector<std::string> zip_records(int count, int salt = 0) {
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    records.push_back(zip_record("CITY " + std::to_string((i * 7 + salt) % 13), i % 2 ? "TX" : "ca",
                                 std::to_string(70000 + i + salt)));
  }
  return records;
}

inline std::string sta_record(std::string_view abb, std::string_view name) {
  return make_record(sta_declaration(), {abb, name});
}

inline std::string buffer_of(const KeyedFile& file) {
  return std::string(file.record().begin(), file.record().end());
}

inline void put_buffer(KeyedFile& file, std::string_view record) {
  std::copy(record.begin(), record.end(), file.record().begin());
}

// Writes a complete file set with these records (numbers 1, 2, ... in order).
inline void write_file_set(const FileDecl& decl, FileSystem& fs,
                           const std::vector<std::string>& records, Options options = {}) {
  FileSetWriter writer(decl, fs, options);
  ASSERT_EQ(writer.begin(), error::kNone);
  for (const std::string& r : records) ASSERT_EQ(writer.append(r), error::kNone);
  ASSERT_EQ(writer.commit(), error::kNone);
}

inline void expect_sound(KeyedFile& file) {
  CheckReport report = file.check();
  std::string all;
  for (const std::string& p : report.problems) all += p + "\n";
  EXPECT_TRUE(report.problems.empty()) << all;
}

}  // namespace talveron::data::testing
