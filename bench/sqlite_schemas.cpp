#include "bench/sqlite_schemas.h"

#include <stdexcept>
#include <utility>

namespace talveron::bench {
namespace {

// A table of the three columns declared COLLATE NOCASE, with plain indexes on our keys'
// components: each covering for the rows a list shows, as an index entry holds its rowid.
SqliteSchema nocase_columns(std::string name, std::string summary, std::string pragmas) {
  return {
      .name = std::move(name),
      .summary = std::move(summary),
      .create_table =
          "CREATE TABLE zip(city TEXT COLLATE NOCASE, state TEXT COLLATE NOCASE, "
          "zip TEXT COLLATE NOCASE)",
      .indexes = {{"zip_statekey", "CREATE INDEX zip_statekey ON zip(state, city, zip)"},
                  {"zip_zipkey", "CREATE INDEX zip_zipkey ON zip(zip)"},
                  {"zip_citykey", "CREATE INDEX zip_citykey ON zip(city, state, zip)"}},
      .number = "rowid",
      .city = "city",
      .state = "state",
      .zip = "zip",
      .bind_upper = false,
      .extra_pragmas = std::move(pragmas),
  };
}

// Two of the three schemas that use this append their own setting, through std::string because two
// character pointers cannot be added.
constexpr const char* kNocaseSummary =
    "columns COLLATE NOCASE, plain indexes (city, state, zip), (state, city, zip), (zip), each "
    "covering with its rowid = our record number";

}  // namespace

const std::vector<SqliteSchema>& sqlite_schemas() {
  // Built on the first call and kept until the program ends, so references into it stay valid. A
  // negative cache_size counts KiB, so -262144 is 256 MiB, while mmap_size counts bytes and asks
  // for 16 GiB. The WITHOUT ROWID table needs n as a real column, and no city index, as its
  // primary key already has that order. upper_covering repeats the plain columns in each index
  // because upper-cased text cannot give back the original; upper omits them and has to fetch them
  // from the table.
  static const std::vector<SqliteSchema> schemas = {
      // SQLite 3.40 maps at most 2 GB, more than the database of 10,000,000 records.
      nocase_columns("nocase_mmap",
                     std::string(kNocaseSummary) + ", read through mmap (PRAGMA mmap_size)",
                     "PRAGMA mmap_size=17179869184"),
      nocase_columns("nocase", kNocaseSummary, ""),
      nocase_columns("nocase_cache",
                     std::string(kNocaseSummary) +
                         ", a page cache of 256 MB (the whole database at 1,000,000 records)",
                     "PRAGMA cache_size=-262144"),
      {
          .name = "nocase_without_rowid",
          .summary = "a WITHOUT ROWID table clustered on (city, state, zip, n) COLLATE NOCASE, "
                     "n our record number; indexes (state, city, zip, n) and (zip, n)",
          .create_table = "CREATE TABLE zip(city TEXT COLLATE NOCASE, state TEXT COLLATE NOCASE, "
                          "zip TEXT COLLATE NOCASE, n INTEGER NOT NULL, "
                          "PRIMARY KEY(city, state, zip, n)) WITHOUT ROWID",
          .indexes = {{"zip_statekey", "CREATE INDEX zip_statekey ON zip(state, city, zip, n)"},
                      {"zip_zipkey", "CREATE INDEX zip_zipkey ON zip(zip, n)"}},
          .number = "n",
          .city = "city",
          .state = "state",
          .zip = "zip",
          .bind_upper = false,
          .extra_pragmas = "",
      },
      {
          .name = "upper_covering",
          .summary = "n INTEGER PRIMARY KEY, indexes on the upper-cased components, n and the "
                     "columns: covering, compared as bytes",
          .create_table =
              "CREATE TABLE zip(n INTEGER PRIMARY KEY, city TEXT, state TEXT, zip TEXT)",
          .indexes = {{"zip_statekey",
                       "CREATE INDEX zip_statekey ON zip(upper(state), "
                       "upper(city), upper(zip), n, city, state, zip)"},
                      {"zip_zipkey",
                       "CREATE INDEX zip_zipkey ON zip(upper(zip), n, city, state, zip)"},
                      {"zip_citykey",
                       "CREATE INDEX zip_citykey ON zip(upper(city), upper(state), "
                       "upper(zip), n, city, state, zip)"}},
          .number = "n",
          .city = "upper(city)",
          .state = "upper(state)",
          .zip = "upper(zip)",
          .bind_upper = true,
          .extra_pragmas = "",
      },
      {
          .name = "upper",
          .summary = "plain columns, expression indexes on upper(city), upper(state), upper(zip): "
                     "each row read costs a lookup in the table",
          .create_table = "CREATE TABLE zip(city TEXT, state TEXT, zip TEXT)",
          .indexes = {{"zip_statekey",
                       "CREATE INDEX zip_statekey ON zip(upper(state), upper(city), upper(zip))"},
                      {"zip_zipkey", "CREATE INDEX zip_zipkey ON zip(upper(zip))"},
                      {"zip_citykey",
                       "CREATE INDEX zip_citykey ON zip(upper(city), upper(state), upper(zip))"}},
          .number = "rowid",
          .city = "upper(city)",
          .state = "upper(state)",
          .zip = "upper(zip)",
          .bind_upper = true,
          .extra_pragmas = "",
      },
  };
  return schemas;
}

const SqliteSchema& sqlite_schema(const std::string& name) {
  for (const SqliteSchema& schema : sqlite_schemas()) {
    // The match is exact, including case.
    if (schema.name == name) return schema;
  }
  // Names the choices in the error. Each name brings its own leading blank, so the message ends
  // "there are: nocase_mmap nocase nocase_cache" and so on.
  std::string known;
  for (const SqliteSchema& schema : sqlite_schemas()) known += " " + schema.name;
  throw std::runtime_error("no SQLite schema " + name + "; there are:" + known);
}

}  // namespace talveron::bench
