#pragma once
// The peer: the same records in an SQLite table, with expression indexes that order exactly as
// our keys do (upper-cased components, then rowid = our record number). WAL journal with
// synchronous=FULL, SQLite's fastest mode in which a commit survives a power loss.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "bench/bench_records.h"

namespace talveron::bench {

class SqliteSide {
 public:
  // Creates the database file at path with the records and the three indexes.
  SqliteSide(const std::string& path, const Records& records);
  ~SqliteSide();
  SqliteSide(const SqliteSide&) = delete;
  SqliteSide& operator=(const SqliteSide&) = delete;

  // The first 12 rows at or after a city (blank-padded to 20); returns the rowid of the 12th.
  std::int64_t locate_page(std::string_view city);
  // The row after (city, state, zip, rowid) in city order; returns its rowid.
  std::int64_t scroll_row(std::string_view city, std::string_view state, std::string_view zip,
                          std::int64_t rowid);
  // One INSERT in a transaction of its own.
  void add(std::string_view record);
  // DROP and CREATE the three indexes; only the CREATE is the work measured by the caller.
  void drop_indexes();
  void create_indexes();

  // EXPLAIN QUERY PLAN of the two queries, for the output's header.
  std::string query_plans();

 private:
  void exec(const char* sql);
  sqlite3_stmt* prepare(const char* sql);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* locate_ = nullptr;
  sqlite3_stmt* scroll_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

}  // namespace talveron::bench
