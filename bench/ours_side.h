#pragma once
// Our side: TALVERON.DAT with its three key files, written by FileSetWriter as talveron-db
// import does, then used through KeyedFile as the program's browses and form use it.

#include <cstdint>
#include <string>
#include <string_view>

#include "bench/bench_records.h"
#include "bench/row_numbers.h"
#include "data/fs/posix_file_system.h"
#include "data/keyed_file.h"

namespace talveron::bench {

class OursSide {
 public:
  // Writes the files into directory and opens them, with the city key's cache request the
  // browses make.
  OursSide(const std::string& directory, const Records& records);

  // SET at ZIP:CITY = city (blank-padded to 20) and 12 NEXT.
  void locate_page(std::string_view city, RowNumbers& rows);
  // SET on the entry (key value of record, number) and two NEXT: the record and the one after.
  void scroll_row(std::string_view record, std::int64_t number, RowNumbers& rows);
  // SET on the entry (key value of record, number) and a NEXT that reads it, then `steps`
  // NEXT; returns the time of those steps alone.
  double next_rows(std::string_view record, std::int64_t number, int steps, RowNumbers& rows);
  // One ADD, durable when it returns.
  void add(std::string_view record);
  // BUILD: the three key files made anew from the records.
  void build_keys();

 private:
  void expect_no_error(const char* what) const;
  bool next_row(RowNumbers& rows);

  data::PosixFileSystem fs_;
  data::LastError last_error_;
  data::KeyedFile file_;
};

}  // namespace talveron::bench
