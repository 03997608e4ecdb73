#include "tools/talveron-db/find.h"

#include <cstring>
#include <string>
#include <vector>

#include "data/errors.h"
#include "data/keyed_file.h"
#include "tools/talveron-db/failure_text.h"
#include "tools/talveron-db/file_columns.h"
#include "tools/talveron-db/in_use_read.h"
#include "tools/talveron-db/output_stream.h"
#include "tools/talveron-db/record_output.h"
#include "tools/talveron-db/text_conversion.h"
#include "tools/talveron-db/tool_error.h"

namespace talveron::dbtool {
namespace {

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool starts_with_folded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (fold(text[i]) != fold(prefix[i])) return false;
  }
  return true;
}

// The prefix as an import would have stored it: code page 437, in the nearest form, cut to the
// field's width (so that a city's whole name finds it when its field holds only the start).
std::string stored_prefix(std::string_view utf8, std::size_t width) {
  std::string cp437;
  std::vector<Replacement> replaced;
  if (utf8_to_nearest_cp437(utf8, cp437, replaced)) {
    throw ToolError("find: the prefix is not UTF-8");
  }
  if (cp437.size() > width) cp437.resize(width);
  return cp437;
}

// In a set that another process holds: every record read from the data file, those whose
// field starts with the prefix sorted into the key's order.
bool find_in_use(data::FileSystem& fs, ExportOrder key, std::string_view prefix,
                 OutputFormat format, std::ostream& out, std::ostream& err, Progress& progress) {
  const FileColumns& columns = file_columns(Which::kZips);
  const data::FieldDecl& field = columns.decl.fields[static_cast<std::size_t>(first_field_of(key))];
  const std::string wanted = stored_prefix(prefix, static_cast<std::size_t>(field.width));
  RecordOutput rows(out, columns, format);
  const std::int64_t found = write_records_in_use(
      fs, columns.decl, key_of(key),
      [&](std::span<const char> record) {
        return starts_with_folded({record.data() + field.offset, std::size_t(field.width)}, wanted);
      },
      rows, err, progress, "reading " + std::string(columns.decl.name));
  rows.flush();
  finish_output(out, "writing the records found failed");
  return found > 0;
}

}  // namespace

bool find_records(data::FileSystem& fs, ExportOrder key, std::string_view prefix,
                  OutputFormat format, std::ostream& out, std::ostream& err, Progress& progress) {
  const FileColumns& columns = file_columns(Which::kZips);
  const std::string name(columns.decl.name);
  data::LastError last_error;
  data::KeyedFile file(columns.decl, fs, last_error);
  file.open_for_reading();
  const data::ErrorCode opened = last_error.code();
  if (opened == data::error::kFileInUse) {
    return find_in_use(fs, key, prefix, format, out, err, progress);
  }
  if (opened == data::error::kKeyFileMustBeRebuilt || opened == data::error::kInvalidKeyFile) {
    throw ToolError("the key files of " + name +
                    " must be rebuilt before a find: run talveron-db rebuild");
  }
  if (!file.is_open()) throw ToolError(about_file(name, what_failed(last_error)));

  const int field = first_field_of(key);
  const std::span<char> field_bytes = file.field_variable(field);
  const std::string wanted = stored_prefix(prefix, field_bytes.size());
  RecordOutput rows(out, columns, format);

  // The seek point: the prefix, then bytes below any a field holds, so that NEXT reads the
  // first entry whose field starts with the prefix or comes after it.
  file.clear(-1);
  std::memcpy(field_bytes.data(), wanted.data(), wanted.size());
  file.set_at_value(key_of(key));
  bool found = false;
  for (;;) {
    file.next();
    if (last_error.code() == data::error::kRecordNotAvailable) break;
    if (last_error.code() != data::error::kNone) {
      throw ToolError(about_file(name, "reading in key order: " + what_failed(last_error)));
    }
    if (!starts_with_folded(file.field(field), wanted)) break;
    rows.row(file);
    found = true;
  }
  rows.flush();
  finish_output(out, "writing the records found failed");
  return found;
}

}  // namespace talveron::dbtool
