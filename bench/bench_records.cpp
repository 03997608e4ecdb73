/*
 * Turns a CSV file of ZIP codes into fixed-length records, multiplies them to a wanted count and
 * writes records out as CSV again. Reading goes through the database tool's import code and
 * writing through its text and CSV helpers, so only scale() edits the raw 27-byte layout. A file
 * that cannot be opened or written ends in a std::runtime_error that names its path.
 */
#include "bench/bench_records.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/talveron-db/csv_writer.h"
#include "tools/talveron-db/file_columns.h"
#include "tools/talveron-db/import.h"
#include "tools/talveron-db/text_conversion.h"

namespace talveron::bench {

Records load_csv(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  std::ostringstream warnings;  // the cuts of long cities
  dbtool::Progress no_progress;
  dbtool::RecordSet set = dbtool::read_records(
      text.str(), path, dbtool::file_columns(dbtool::Which::kZips), warnings, no_progress);
  return Records{std::move(set.bytes)};
}

Records scale(const Records& sample, std::int64_t n) {
  Records out;
  out.bytes.reserve(static_cast<std::size_t>(n) * kRecordLength);
  const std::int64_t base = sample.size();
  for (std::int64_t i = 0; i < n; ++i) {
    std::int64_t copy = i / base;
    std::string record(sample.record(i % base + 1));
    // Copy 1 gets AA, copy 27 BA and copy 676 ZZ; copy 677 starts at AA again.
    if (copy > 0) {
      // "<city> <two letters>" within the 20 characters, and the ZIP code moved by copy.
      char suffix[4] = {' ', static_cast<char>('A' + (copy - 1) / 26 % 26),
                        static_cast<char>('A' + (copy - 1) % 26), 0};
      // The search goes back from the city's last byte, so STATE and ZIP cannot be taken for its
      // end. DALLAS ends at 5 and gets the suffix at 6; a city filling all 20 bytes gets it at 17
      // over its last three characters, which keeps the record's length.
      std::size_t end = record.find_last_not_of(' ', 19);
      std::size_t at = std::min<std::size_t>(end == std::string::npos ? 0 : end + 1, 17);
      record.replace(at, 3, suffix, 3);
      // The remainder keeps the moved code within five digits: 75001 in copy 4 gives 106677,
      // stored as 06677. A blank ZIP field makes std::stoi throw.
      int zip = std::stoi(record.substr(22, 5));
      char moved[16];
      std::snprintf(moved, sizeof moved, "%05d", static_cast<int>((zip + copy * 7919) % 100000));
      record.replace(22, 5, moved, 5);
    }
    out.bytes += record;
  }
  return out;
}

void write_csv(const Records& records, const std::string& path) {
  std::string text = "city,state,zip\n";
  std::vector<std::string> fields(3);
  for (std::int64_t n = 1; n <= records.size(); ++n) {
    fields[0] = dbtool::cp437_field_to_utf8(records.city(n));
    fields[1] = dbtool::cp437_field_to_utf8(records.state(n));
    fields[2] = dbtool::cp437_field_to_utf8(records.zip(n));
    dbtool::append_csv_row(text, fields);
  }
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) throw std::runtime_error(path + ": cannot be written");
}

}  // namespace talveron::bench
