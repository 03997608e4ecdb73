#pragma once
// Rows of a CSV file made into records of a file's layout, as an import takes them: the fields
// the header names, converted to code page 437 and cut to their width, and the unique keys
// checked; what looks like a mistake is a warning.

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "tools/talveron-db/csv_reader.h"
#include "tools/talveron-db/file_columns.h"
#include "tools/talveron-db/progress.h"

namespace talveron::dbtool {

// What the rows are checked against beyond their form.
struct ImportChecks {
  bool strict = false;  // each warning is an error instead
  // The abbreviations of STATES.DAT, upper case, when it exists: a ZIP code's state should be
  // one of them.
  std::optional<std::unordered_set<std::string>> states;
};

// Where the import's warnings go: each one a line on err, with its place, and counted. Of each
// kind, the first kShownPerKind are shown and the rest only counted, unless verbose; with
// --strict the first one stops the import instead, as an error.
class Warnings {
 public:
  static constexpr std::int64_t kShownPerKind = 10;

  Warnings(std::ostream& err, Progress& progress, bool strict, bool verbose = false)
      : err_(err), progress_(progress), strict_(strict), verbose_(verbose) {}

  // kind names what the warnings of one kind have in common ("city cut to 20 characters"); what
  // is the warning; as_error, when given, its words as an error.
  void add(const std::string& kind, const std::string& place, const std::string& what,
           const std::string& as_error = {});
  // For each kind of which some warnings were not shown, in the order the kinds first came:
  // "talveron-db: PLACE: warning: KIND: and N more of this kind (--verbose lists them all)".
  void tell_unshown(std::string_view place);
  std::int64_t count() const { return count_; }

 private:
  struct Kind {
    std::string name;
    std::int64_t count;
  };

  std::ostream& err_;
  Progress& progress_;
  bool strict_;
  bool verbose_;
  std::int64_t count_ = 0;
  std::vector<Kind> kinds_;  // a few at most
};

// Reads the header and then each row from reader, handing each row's record to take as soon as
// it is made, in the order of the rows, and telling progress the bytes consumed. What looks
// like a mistake is a warning: a text cut to its field or written in its nearest form, a
// literal quote, a blank row, and for ZIP codes a zip that is not five digits and a state that
// STATES.DAT lacks. Returns the number of records. Throws ToolError (and whatever take throws)
// for the first row that cannot be stored.
std::int64_t read_rows(CsvReader& reader, std::string_view csv_name, const FileColumns& columns,
                       const ImportChecks& checks, Warnings& warnings, Progress& progress,
                       const std::function<void(std::string_view record)>& take);

}  // namespace talveron::dbtool
