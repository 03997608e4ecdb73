#include "bench/sqlite_side.h"

#include <chrono>
#include <stdexcept>

namespace talveron::bench {
namespace {

// Folds only ASCII a-z and leaves other bytes alone, so the result does not depend on the locale.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call. bind_row needs that, as it passes
// temporaries from upper() that are gone before the statement is stepped. The length is explicit
// because a string_view has no terminating zero.
void bind_text(sqlite3_stmt* statement, int index, std::string_view text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Steps one row and reads every column of it, as a reader of the rows would; false at the end.
bool step_row(sqlite3_stmt* statement, RowNumbers& rows) {
  if (sqlite3_step(statement) != SQLITE_ROW) return false;
  rows.push_back(sqlite3_column_int64(statement, 0));
  for (int c = 1; c <= 3; ++c) {
    (void)sqlite3_column_text(statement, c);
    (void)sqlite3_column_bytes(statement, c);
  }
  return true;
}

void step_rows(sqlite3_stmt* statement, RowNumbers& rows) {
  rows.clear();
  while (step_row(statement, rows)) {
  }
  // Without the reset the statement could not take new bindings, and an unfinished SELECT would
  // keep its read transaction open.
  sqlite3_reset(statement);
}

// The record number comes last, which makes the order total: rows with equal city, state and zip
// still have one fixed sequence. rows_from_sql uses the same list for its comparison and its ORDER
// BY, so the two must stay alike.
std::string order_of(const SqliteSchema& s) {
  return s.city + ", " + s.state + ", " + s.zip + ", " + s.number;
}

// The number must stay first, since step_row takes column 0 as the record number.
std::string columns_of(const SqliteSchema& s) { return s.number + ", city, state, zip"; }

std::string locate_sql(const SqliteSchema& s) {
  return "SELECT " + columns_of(s) + " FROM zip WHERE " + s.city + " >= ?1 ORDER BY " +
         order_of(s) + " LIMIT 12";
}

// The rows from (city, state, zip, number) on, that row included. The row value alone makes
// SQLite 3.40 scan the whole index; the leading range on the first component lets it seek.
std::string rows_from_sql(const SqliteSchema& s) {
  return "SELECT " + columns_of(s) + " FROM zip WHERE " + s.city + " >= ?1 AND (" + order_of(s) +
         ") >= (?1, ?2, ?3, ?4) ORDER BY " + order_of(s);
}

}  // namespace

SqliteSide::SqliteSide(const std::string& path, const Records& records, const SqliteSchema& schema)
    : schema_(schema) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
    throw std::runtime_error("sqlite3_open " + path);
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=FULL");
  if (!schema_.extra_pragmas.empty()) exec(schema_.extra_pragmas);
  exec(schema_.create_table);
  insert_ =
      prepare("INSERT INTO zip(" + schema_.number + ", city, state, zip) VALUES(?1, ?2, ?3, ?4)");
  // One transaction for the whole load: with synchronous=FULL, a commit per row would mean a sync
  // per row.
  exec("BEGIN");
  for (std::int64_t n = 1; n <= records.size(); ++n) {
    sqlite3_bind_int64(insert_, 1, n);
    bind_text(insert_, 2, records.city(n));
    bind_text(insert_, 3, records.state(n));
    bind_text(insert_, 4, records.zip(n));
    if (sqlite3_step(insert_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    sqlite3_reset(insert_);
  }
  exec("COMMIT");
  // add() counts on from here: after 1000 loaded records the first added one gets 1001.
  last_number_ = records.size();
  // Built after the load, so that the inserts above have no schema index to maintain.
  create_indexes();
  locate_ = prepare(locate_sql(schema_));
  // Two rows: the one bound by bind_row and its successor.
  scroll_ = prepare(rows_from_sql(schema_) + " LIMIT 2");
  rows_from_ = prepare(rows_from_sql(schema_));
}

SqliteSide::~SqliteSide() {
  // Statements go before the connection, as sqlite3_close refuses to close while any is left.
  // Finalizing a null pointer does nothing.
  sqlite3_finalize(locate_);
  sqlite3_finalize(scroll_);
  sqlite3_finalize(rows_from_);
  sqlite3_finalize(insert_);
  sqlite3_close(db_);
}

void SqliteSide::exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string what = sql + ": " + (message ? message : "?");
    sqlite3_free(message);
    throw std::runtime_error(what);
  }
}

sqlite3_stmt* SqliteSide::prepare(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
  }
  return statement;
}

void SqliteSide::bind_row(sqlite3_stmt* statement, std::string_view record, std::int64_t number) {
  // A record is fixed width: city in bytes 0-19, state in 20-21, zip in 22-26. Parameters 1 to 4
  // follow order_of, as the row value in rows_from_sql expects.
  const std::string_view city = record.substr(0, 20), state = record.substr(20, 2),
                         zip = record.substr(22, 5);
  if (schema_.bind_upper) {
    bind_text(statement, 1, upper(city));
    bind_text(statement, 2, upper(state));
    bind_text(statement, 3, upper(zip));
  } else {
    bind_text(statement, 1, city);
    bind_text(statement, 2, state);
    bind_text(statement, 3, zip);
  }
  sqlite3_bind_int64(statement, 4, number);
}

void SqliteSide::locate_page(std::string_view city, RowNumbers& rows) {
  if (schema_.bind_upper) {
    bind_text(locate_, 1, upper(city));
  } else {
    bind_text(locate_, 1, city);
  }
  step_rows(locate_, rows);
}

void SqliteSide::scroll_row(std::string_view record, std::int64_t number, RowNumbers& rows) {
  bind_row(scroll_, record, number);
  step_rows(scroll_, rows);
}

double SqliteSide::next_rows(std::string_view record, std::int64_t number, int steps,
                             RowNumbers& rows) {
  bind_row(rows_from_, record, number);
  rows.clear();
  // The first step does the seek and reads the starting row, so it stays outside the timing. A
  // full run leaves steps + 1 numbers in rows.
  step_row(rows_from_, rows);
  const auto start = std::chrono::steady_clock::now();
  // Testing i first avoids fetching a row beyond the last one wanted; the loop ends early when the
  // rows run out.
  for (int i = 0; i < steps && step_row(rows_from_, rows); ++i) {
  }
  const auto end = std::chrono::steady_clock::now();
  sqlite3_reset(rows_from_);
  return std::chrono::duration<double, std::nano>(end - start).count();
}

void SqliteSide::add(std::string_view record) {
  sqlite3_bind_int64(insert_, 1, ++last_number_);
  bind_text(insert_, 2, record.substr(0, 20));
  bind_text(insert_, 3, record.substr(20, 2));
  bind_text(insert_, 4, record.substr(22, 5));
  // No BEGIN is open here, so the INSERT commits by itself within this step, and the commit's sync
  // falls into the caller's timing.
  if (sqlite3_step(insert_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
  sqlite3_reset(insert_);
}

void SqliteSide::drop_indexes() {
  for (const auto& [name, sql] : schema_.indexes) exec("DROP INDEX IF EXISTS " + name);
}

void SqliteSide::create_indexes() {
  for (const auto& [name, sql] : schema_.indexes) exec(sql);
}

std::string SqliteSide::query_plans() {
  std::string plans;
  for (const std::string& sql : {locate_sql(schema_), rows_from_sql(schema_)}) {
    sqlite3_stmt* statement = prepare("EXPLAIN QUERY PLAN " + sql);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      plans += "# plan: ";
      // Column 3 of EXPLAIN QUERY PLAN is the readable detail text. The parameters can stay
      // unbound, as the query itself is not run.
      plans += reinterpret_cast<const char*>(sqlite3_column_text(statement, 3));
      plans += '\n';
    }
    sqlite3_finalize(statement);
  }
  return plans;
}

}  // namespace talveron::bench
