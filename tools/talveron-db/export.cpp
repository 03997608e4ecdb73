/*
 * Writes a file's records to out by one of three paths, chosen by the code that opening leaves in
 * last_error and by the order asked for. A set in use is handed whole to write_records_in_use;
 * record-number order gets each number from 1 to the highest; a key order sets the key and reads
 * NEXT until no record is left. Each path sends its rows through a RecordOutput and ends with
 * flush, then finish_output.
 */
#include "tools/talveron-db/export.h"

#include <string>

#include "data/errors.h"
#include "data/keyed_file.h"
#include "tools/talveron-db/failure_text.h"
#include "tools/talveron-db/in_use_read.h"
#include "tools/talveron-db/output_stream.h"
#include "tools/talveron-db/record_output.h"
#include "tools/talveron-db/tool_error.h"

namespace talveron::dbtool {

void export_file(data::FileSystem& fs, const FileColumns& columns, ExportOrder order,
                 OutputFormat format, std::ostream& out, std::ostream& err, Progress& progress) {
  const std::string name(columns.decl.name);
  data::LastError last_error;
  data::KeyedFile file(columns.decl, fs, last_error);
  file.open_for_reading();
  const data::ErrorCode opened = last_error.code();
  if (opened == data::error::kFileInUse) {
    RecordOutput rows(out, columns, format);
    write_records_in_use(fs, columns.decl, key_of(order), {}, rows, err, progress,
                         "exporting " + name);
    rows.flush();
    finish_output(out, "writing the export failed");
    return;
  }
  const bool by_key = order != ExportOrder::kRecordNumber;
  // In record-number order these two codes pass, since no key is read; is_open() below then
  // decides alone.
  if (by_key &&
      (opened == data::error::kKeyFileMustBeRebuilt || opened == data::error::kInvalidKeyFile)) {
    throw ToolError("the key files of " + name +
                    " must be rebuilt before an export --by: run talveron-db rebuild");
  }
  if (!file.is_open()) throw ToolError(about_file(name, what_failed(last_error)));

  RecordOutput rows(out, columns, format);
  // last_error is captured by reference, so fail must be called before another call on file
  // changes the code.
  auto fail = [&](const std::string& what) {
    throw ToolError(about_file(name, what + ": " + what_failed(last_error)));
  };
  if (!by_key) {
    const std::int32_t highest = file.highest_record_number();
    progress.step("exporting " + name, highest);
    for (std::int32_t n = 1; n <= highest; ++n) {
      file.get(n);
      if (last_error.code() == data::error::kRecordNotFound) continue;  // a deleted record
      if (last_error.code() != data::error::kNone) fail("reading record " + std::to_string(n));
      rows.row(file);
      progress.update(n);
    }
  } else {
    progress.step("exporting " + name, file.highest_record_number());
    file.set(key_of(order));
    // Here done counts records, not record numbers: with a highest number of 10 and 2 deleted
    // records, it ends at 8.
    for (std::int64_t done = 1;; ++done) {
      file.next();
      if (last_error.code() == data::error::kRecordNotAvailable) break;
      if (last_error.code() != data::error::kNone) fail("reading in key order");
      rows.row(file);
      progress.update(done);
    }
  }
  rows.flush();
  progress.erase();
  finish_output(out, "writing the export failed");
}

}  // namespace talveron::dbtool
