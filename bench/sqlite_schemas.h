#pragma once
// The SQLite schemas the bench can compare against. Each one returns exactly the rows of our
// city key in its order: key values compare with a-z as A-Z, the fields at full width (blanks
// below digits and letters), equal values in record-number order. The bench checks that row
// for row before it times anything, whichever schema runs (--sqlite-schema NAME).

#include <string>
#include <utility>
#include <vector>

namespace talveron::bench {

struct SqliteSchema {
  std::string name;
  std::string summary;  // one line for the output's header
  std::string create_table;
  // The index statements as (name, CREATE INDEX ...); drop_indexes and create_indexes redo them.
  std::vector<std::pair<std::string, std::string>> indexes;
  // The record number's column, and the city key's components as the queries order by them.
  std::string number;
  std::string city, state, zip;
  bool bind_upper = false;    // the queries compare upper-cased values
  std::string extra_pragmas;  // run after the journal settings
};

// The schemas; the first is the fastest correct one found, which the bench uses by default.
const std::vector<SqliteSchema>& sqlite_schemas();

// The schema of that name; throws when there is none.
const SqliteSchema& sqlite_schema(const std::string& name);

}  // namespace talveron::bench
