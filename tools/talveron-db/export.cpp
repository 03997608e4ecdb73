#include "tools/talveron-db/export.h"

#include <string>
#include <vector>

#include "data/errors.h"
#include "data/keyed_file.h"
#include "tools/talveron-db/csv_writer.h"
#include "tools/talveron-db/failure_text.h"
#include "tools/talveron-db/text_conversion.h"
#include "tools/talveron-db/tool_error.h"

namespace talveron::dbtool {
namespace {

constexpr std::size_t kFlushSize = 1 << 20;

int key_of(ExportOrder order) {
  switch (order) {
    case ExportOrder::kCity: return data::zip::kCityKey;
    case ExportOrder::kState: return data::zip::kStateKey;
    case ExportOrder::kZip: return data::zip::kZipKey;
    case ExportOrder::kRecordNumber: break;
  }
  return -1;
}

// Collects the CSV text and hands it to the stream in large pieces.
class CsvOutput {
 public:
  CsvOutput(std::ostream& out, const FileColumns& columns) : out_(out), rows_(columns) {
    rows_.append_header(text_);
  }
  ~CsvOutput() { flush(); }

  void row(const data::KeyedFile& file) {
    rows_.append_row(text_, file.record());
    if (text_.size() >= kFlushSize) flush();
  }

  void flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }

 private:
  std::ostream& out_;
  ExportRows rows_;
  std::string text_;
};

}  // namespace

ExportRows::ExportRows(const FileColumns& columns)
    : columns_(columns), fields_(columns.columns.size()) {}

void ExportRows::append_header(std::string& out) {
  for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i] = columns_.columns[i].header;
  append_csv_row(out, fields_);
}

void ExportRows::append_row(std::string& out, std::span<const char> record) {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const data::FieldDecl& field =
        columns_.decl.fields[static_cast<std::size_t>(columns_.columns[i].field)];
    fields_[i] = cp437_field_to_utf8(
        std::string_view(record.data() + field.offset, static_cast<std::size_t>(field.width)));
  }
  append_csv_row(out, fields_);
}

void export_file(data::FileSystem& fs, const FileColumns& columns, ExportOrder order,
                 std::ostream& out, Progress& progress) {
  const std::string name(columns.decl.name);
  data::LastError last_error;
  data::KeyedFile file(columns.decl, fs, last_error);
  file.open_for_reading();
  const data::ErrorCode opened = last_error.code();
  const bool by_key = order != ExportOrder::kRecordNumber;
  if (by_key && (opened == data::error::kKeyFileMustBeRebuilt || opened == data::error::kInvalidKeyFile)) {
    throw ToolError("the key files of " + name + " must be rebuilt before an export --by: run talveron-db rebuild");
  }
  if (!file.is_open()) throw ToolError(name + ": " + what_failed(last_error));

  CsvOutput csv(out, columns);
  auto fail = [&](const std::string& what) {
    throw ToolError(name + ": " + what + ": " + what_failed(last_error));
  };
  if (!by_key) {
    const std::int32_t highest = file.highest_record_number();
    progress.step("exporting " + name, highest);
    for (std::int32_t n = 1; n <= highest; ++n) {
      file.get(n);
      if (last_error.code() == data::error::kRecordNotFound) continue;  // a deleted record
      if (last_error.code() != data::error::kNone) fail("reading record " + std::to_string(n));
      csv.row(file);
      progress.update(n);
    }
  } else {
    progress.step("exporting " + name, file.highest_record_number());
    file.set(key_of(order));
    for (std::int64_t done = 1;; ++done) {
      file.next();
      if (last_error.code() == data::error::kRecordNotAvailable) break;
      if (last_error.code() != data::error::kNone) fail("reading in key order");
      csv.row(file);
      progress.update(done);
    }
  }
  csv.flush();
  progress.erase();
  if (!out) throw ToolError("writing the export failed");
}

}  // namespace talveron::dbtool
