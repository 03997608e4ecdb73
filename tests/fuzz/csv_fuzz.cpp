// libFuzzer target for the CSV side of `talveron-db`: arbitrary bytes as the CSV file of
// `import zips`. Checks that
//   1. the reader gives the same rows, line numbers and errors whether the text arrives in one
//      piece or in chunks of a few bytes, as it does from a file;
//   2. import accepts the text as a whole exactly when it accepts its header and each of its
//      rows alone under that header, and then gives the same records (none for a line of
//      blanks, which it skips);
//   3. the records of the rows import accepts, written out as `export zips` writes them,
//      import again as exactly the same records: a round trip.
// Run with a bounded -max_len: the reader keeps one row in memory, and a row can be as long as
// the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/talveron-db/csv_reader.h"
#include "tools/talveron-db/file_columns.h"
#include "tools/talveron-db/import.h"
#include "tools/talveron-db/progress.h"
#include "tools/talveron-db/record_output.h"
#include "tools/talveron-db/tool_error.h"

namespace {

using namespace talveron;
using dbtool::CsvError;
using dbtool::CsvReader;
using dbtool::CsvRow;
using dbtool::RecordSet;

// Everything a reader gives for a text: each row with the bytes consumed after it, and the
// line of the error that ended the text early, if one did.
struct ReadResult {
  std::vector<std::vector<std::string>> rows;
  std::vector<int> lines;
  std::vector<std::int64_t> consumed;
  std::optional<int> error_line;
  bool operator==(const ReadResult&) const = default;
};

ReadResult read_all(CsvReader& reader) {
  ReadResult result;
  CsvRow row;
  try {
    while (reader.next(row)) {
      result.rows.emplace_back(row.fields.begin(), row.fields.end());
      result.lines.push_back(row.line);
      result.consumed.push_back(reader.consumed());
    }
  } catch (const CsvError& e) {
    result.error_line = e.line();
  }
  return result;
}

ReadResult read_in_chunks(std::string_view text, std::size_t chunk_size) {
  std::size_t pos = 0;
  CsvReader reader(
      [&](char* buffer, std::size_t size) {
        const std::size_t n = std::min(size, text.size() - pos);
        text.copy(buffer, n, pos);
        pos += n;
        return n;
      },
      chunk_size);
  return read_all(reader);
}

// The records import makes of the text, or no value when it refuses it.
std::optional<RecordSet> import_text(std::string text) {
  std::ostringstream warnings;
  dbtool::Progress progress;
  try {
    return dbtool::read_records(std::move(text), "fuzz.csv",
                                dbtool::file_columns(dbtool::Which::kZips), warnings, progress);
  } catch (const dbtool::ToolError&) {
    return std::nullopt;
  }
}

// The records as `export zips` writes them.
std::string export_text(const RecordSet& records) {
  const dbtool::FileColumns& columns = dbtool::file_columns(dbtool::Which::kZips);
  const auto length = static_cast<std::size_t>(columns.decl.record_length);
  dbtool::ExportRows rows(columns);
  std::string text;
  rows.append_header(text);
  for (std::size_t at = 0; at < records.bytes.size(); at += length) {
    rows.append_row(text, std::span<const char>(records.bytes).subspan(at, length));
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);

  // 1. Every chunk boundary, and boundaries that move with the input's size.
  CsvReader whole_reader{std::string(text)};
  const ReadResult read = read_all(whole_reader);
  if (read_in_chunks(text, 1) != read || read_in_chunks(text, 2 + size % 13) != read) std::abort();

  // 2. Each row's bytes (the empty lines before it included) imported alone under the header.
  const std::optional<RecordSet> whole = import_text(std::string(text));
  RecordSet accepted;
  bool every_row = !read.error_line && !read.rows.empty();
  if (!read.rows.empty()) {
    const std::string header(text.substr(0, static_cast<std::size_t>(read.consumed[0])));
    every_row = every_row && import_text(header).has_value();
    for (std::size_t i = 1; i < read.rows.size(); ++i) {
      const auto from = static_cast<std::size_t>(read.consumed[i - 1]);
      const auto to = static_cast<std::size_t>(read.consumed[i]);
      std::optional<RecordSet> one =
          import_text(header + std::string(text.substr(from, to - from)));
      if (!one) {
        every_row = false;
        continue;
      }
      // A line of nothing but blanks (one field of blanks) is skipped, as an empty line is.
      const std::vector<std::string>& fields = read.rows[i];
      const bool blank_only =
          fields.size() == 1 && fields[0].find_first_not_of(" \t") == std::string::npos;
      if (one->count != (blank_only ? 0 : 1)) std::abort();
      if (blank_only) continue;
      accepted.bytes += one->bytes;
      ++accepted.count;
    }
  }
  if (whole.has_value() != every_row) std::abort();
  if (whole && (whole->bytes != accepted.bytes || whole->count != accepted.count)) std::abort();

  // 3. The round trip.
  std::optional<RecordSet> again = import_text(export_text(accepted));
  if (!again || again->bytes != accepted.bytes || again->count != accepted.count) std::abort();
  return 0;
}
