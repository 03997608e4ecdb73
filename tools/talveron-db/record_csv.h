#pragma once
// Records as CSV on a stream, as export and find write them: the header row, then one row per
// record (UTF-8, trailing blanks removed), handed to the stream in large pieces.

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "data/keyed_file.h"
#include "tools/talveron-db/command_line.h"
#include "tools/talveron-db/file_columns.h"

namespace talveron::dbtool {

// The text of an export: the header row, then one row per record, its columns' fields as UTF-8
// without their trailing blanks. Import reads it back as the same records.
class ExportRows {
 public:
  explicit ExportRows(const FileColumns& columns);
  void append_header(std::string& out);
  // A record of the file's layout (record_length bytes).
  void append_row(std::string& out, std::span<const char> record);

 private:
  const FileColumns& columns_;
  std::vector<std::string> fields_;  // kept between rows, so that their memory is reused
};

// ExportRows onto a stream.
class RecordCsv {
 public:
  // Writes the header row (at the first flush).
  RecordCsv(std::ostream& out, const FileColumns& columns);
  ~RecordCsv();
  RecordCsv(const RecordCsv&) = delete;
  RecordCsv& operator=(const RecordCsv&) = delete;

  // The file's current record.
  void row(const data::KeyedFile& file) { row(file.record()); }
  // A record of the file's layout.
  void row(std::span<const char> record);
  void flush();

 private:
  std::ostream& out_;
  ExportRows rows_;
  std::string text_;
};

// The ZIP key an order follows: data::zip::kCityKey, kStateKey or kZipKey; -1 for record
// numbers.
int key_of(ExportOrder order);

// The field a key starts with: data::zip::kCity for the city key.
int first_field_of(ExportOrder order);

}  // namespace talveron::dbtool
