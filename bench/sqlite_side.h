#pragma once
// The peer: the same records in SQLite, in one of a few schemas that return exactly the rows of
// our city key in its order (sqlite_schemas.h); the bench checks that row for row. WAL journal
// with synchronous=FULL, SQLite's fastest mode in which a commit survives a power loss.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "bench/bench_records.h"
#include "bench/row_numbers.h"
#include "bench/sqlite_schemas.h"

namespace talveron::bench {

class SqliteSide {
 public:
  // Creates the database file at path with the records and the schema's indexes.
  SqliteSide(const std::string& path, const Records& records, const SqliteSchema& schema);
  ~SqliteSide();
  SqliteSide(const SqliteSide&) = delete;
  SqliteSide& operator=(const SqliteSide&) = delete;

  // The first 12 rows at or after a city (blank-padded to 20).
  void locate_page(std::string_view city, RowNumbers& rows);
  // The row (city, state, zip, number) itself and the row after it in city order.
  void scroll_row(std::string_view record, std::int64_t number, RowNumbers& rows);
  // Positioned on the row (record, number), then `steps` rows after it; returns the time of
  // the steps alone.
  double next_rows(std::string_view record, std::int64_t number, int steps, RowNumbers& rows);
  // One INSERT in a transaction of its own, with the next record number.
  void add(std::string_view record);
  // DROP and CREATE the schema's indexes; only the CREATE is the work measured by the caller.
  void drop_indexes();
  void create_indexes();

  // EXPLAIN QUERY PLAN of the read queries, for the output's header.
  std::string query_plans();

 private:
  void exec(const std::string& sql);
  sqlite3_stmt* prepare(const std::string& sql);
  void bind_row(sqlite3_stmt* statement, std::string_view record, std::int64_t number);

  const SqliteSchema& schema_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* locate_ = nullptr;
  sqlite3_stmt* scroll_ = nullptr;
  sqlite3_stmt* rows_from_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  std::int64_t last_number_ = 0;
};

}  // namespace talveron::bench
