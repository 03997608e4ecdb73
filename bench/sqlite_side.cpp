#include "bench/sqlite_side.h"

#include <stdexcept>

namespace talveron::bench {
namespace {

constexpr const char* kCityOrder = "upper(city), upper(state), upper(zip), rowid";
const std::string kLocateSql =
    std::string("SELECT rowid, city, state, zip FROM zip WHERE upper(city) >= ?1 ORDER BY ") +
    kCityOrder + " LIMIT 12";
// The row value alone makes SQLite 3.40 scan the whole index; the leading range on the first
// component lets it seek.
const std::string kScrollSql =
    std::string(
        "SELECT rowid, city, state, zip FROM zip WHERE upper(city) >= ?1 AND (upper(city), "
        "upper(state), upper(zip), rowid) > (?1, ?2, ?3, ?4) ORDER BY ") +
    kCityOrder + " LIMIT 1";

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

void bind_text(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Reads every column of every row, as a reader of the rows would.
std::int64_t step_rows(sqlite3_stmt* statement) {
  std::int64_t last = 0;
  std::size_t bytes = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    last = sqlite3_column_int64(statement, 0);
    for (int c = 1; c <= 3; ++c) {
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
      (void)sqlite3_column_text(statement, c);
    }
  }
  sqlite3_reset(statement);
  return bytes == 0 ? 0 : last;
}

}  // namespace

SqliteSide::SqliteSide(const std::string& path, const Records& records) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
    throw std::runtime_error("sqlite3_open " + path);
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=FULL");
  exec("CREATE TABLE zip(city TEXT, state TEXT, zip TEXT)");
  insert_ = prepare("INSERT INTO zip(rowid, city, state, zip) VALUES(?1, ?2, ?3, ?4)");
  exec("BEGIN");
  for (std::int64_t n = 1; n <= records.size(); ++n) {
    sqlite3_bind_int64(insert_, 1, n);
    bind_text(insert_, 2, std::string(records.city(n)));
    bind_text(insert_, 3, std::string(records.state(n)));
    bind_text(insert_, 4, std::string(records.zip(n)));
    if (sqlite3_step(insert_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    sqlite3_reset(insert_);
  }
  exec("COMMIT");
  sqlite3_finalize(insert_);
  insert_ = prepare("INSERT INTO zip(city, state, zip) VALUES(?1, ?2, ?3)");
  create_indexes();
  locate_ = prepare(kLocateSql.c_str());
  scroll_ = prepare(kScrollSql.c_str());
}

SqliteSide::~SqliteSide() {
  sqlite3_finalize(locate_);
  sqlite3_finalize(scroll_);
  sqlite3_finalize(insert_);
  sqlite3_close(db_);
}

void SqliteSide::exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string what = std::string(sql) + ": " + (message ? message : "?");
    sqlite3_free(message);
    throw std::runtime_error(what);
  }
}

sqlite3_stmt* SqliteSide::prepare(const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db_));
  }
  return statement;
}

std::int64_t SqliteSide::locate_page(std::string_view city) {
  bind_text(locate_, 1, upper(city));
  return step_rows(locate_);
}

std::int64_t SqliteSide::scroll_row(std::string_view city, std::string_view state,
                                    std::string_view zip, std::int64_t rowid) {
  bind_text(scroll_, 1, upper(city));
  bind_text(scroll_, 2, upper(state));
  bind_text(scroll_, 3, upper(zip));
  sqlite3_bind_int64(scroll_, 4, rowid);
  return step_rows(scroll_);
}

void SqliteSide::add(std::string_view record) {
  bind_text(insert_, 1, std::string(record.substr(0, 20)));
  bind_text(insert_, 2, std::string(record.substr(20, 2)));
  bind_text(insert_, 3, std::string(record.substr(22, 5)));
  if (sqlite3_step(insert_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
  sqlite3_reset(insert_);
}

void SqliteSide::drop_indexes() {
  exec("DROP INDEX IF EXISTS zip_statekey");
  exec("DROP INDEX IF EXISTS zip_zipkey");
  exec("DROP INDEX IF EXISTS zip_citykey");
}

void SqliteSide::create_indexes() {
  exec("CREATE INDEX zip_statekey ON zip(upper(state), upper(city), upper(zip))");
  exec("CREATE INDEX zip_zipkey ON zip(upper(zip))");
  exec("CREATE INDEX zip_citykey ON zip(upper(city), upper(state), upper(zip))");
}

std::string SqliteSide::query_plans() {
  std::string plans;
  for (const std::string& sql : {kLocateSql, kScrollSql}) {
    sqlite3_stmt* statement = prepare(("EXPLAIN QUERY PLAN " + sql).c_str());
    while (sqlite3_step(statement) == SQLITE_ROW) {
      plans += "# plan: ";
      plans += reinterpret_cast<const char*>(sqlite3_column_text(statement, 3));
      plans += '\n';
    }
    sqlite3_finalize(statement);
  }
  return plans;
}

}  // namespace talveron::bench
