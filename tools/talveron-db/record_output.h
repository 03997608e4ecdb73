#pragma once
// Records on a stream, as export and find write them: as CSV, the header row, then one row per
// record, or as JSON lines, one object per record named as the CSV columns are; each field as
// UTF-8 without its trailing blanks, the text handed to the stream in large pieces.

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/keyed_file.h"
#include "tools/talveron-db/command_line.h"
#include "tools/talveron-db/file_columns.h"

namespace talveron::dbtool {

// The text of an export: the header row, then one row per record, its columns' fields as UTF-8
// without their trailing blanks (import reads it back as the same records); or in JSON, one
// object per line, {"city":"San Jose","state":"CA","zip":"95112"}, its members the columns in
// their order and with their names, and no header.
class ExportRows {
 public:
  explicit ExportRows(const FileColumns& columns, OutputFormat format = OutputFormat::kCsv);
  // Nothing for JSON.
  void append_header(std::string& out);
  // A record of the file's layout (record_length bytes).
  void append_row(std::string& out, std::span<const char> record);

 private:
  const FileColumns& columns_;
  const OutputFormat format_;
  std::vector<std::string> fields_;  // kept between rows, so that their memory is reused
  std::vector<std::string_view> names_;
};

// ExportRows onto a stream.
class RecordOutput {
 public:
  // Writes the header row of CSV (at the first flush).
  RecordOutput(std::ostream& out, const FileColumns& columns, OutputFormat format);
  ~RecordOutput();
  RecordOutput(const RecordOutput&) = delete;
  RecordOutput& operator=(const RecordOutput&) = delete;

  // The file's current record. Throws ReaderGone (output_stream.h) once the stream's reader has
  // gone, so that a command stops there.
  void row(const data::KeyedFile& file) { row(file.record()); }
  // A record of the file's layout.
  void row(std::span<const char> record);
  // Hands the text to the stream; throws ReaderGone as row() does.
  void flush();

 private:
  void write_text();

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
