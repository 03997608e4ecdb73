#include "tools/talveron-db/import.h"

#include <cerrno>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "data/errors.h"
#include "data/keyed_file.h"
#include "data/printable_text.h"
#include "data/set/file_set_writer.h"
#include "tools/talveron-db/csv_file.h"
#include "tools/talveron-db/csv_reader.h"
#include "tools/talveron-db/failure_text.h"
#include "tools/talveron-db/record_maker.h"
#include "tools/talveron-db/tool_error.h"

namespace talveron::dbtool {
namespace {

// What building the keys (and writing the rest of the data file) reads and writes for each byte
// of the records (measured at one and ten million records).
constexpr double kKeyBuildIoPerRecordByte = 11.5;

// The abbreviations STATES.DAT holds, folded; none when it is missing. A file that cannot be
// read is a warning (or, with --strict, an error): the import does not need it.
std::optional<std::unordered_set<std::string>> known_states(data::FileSystem& fs,
                                                            Warnings& warnings) {
  const data::FileDecl& decl = data::sta_declaration();
  const std::string name(decl.name);
  data::LastError last_error;
  data::KeyedFile file(decl, fs, last_error);
  std::string problem;
  try {
    file.open_for_reading();
  } catch (const data::LayoutMismatch& e) {
    problem = std::string("not a file of this layout: ") + e.what();
  }
  if (last_error.code() == data::error::kFileNotFound) return std::nullopt;
  if (problem.empty() && !file.is_open()) problem = what_failed(last_error);
  std::unordered_set<std::string> states;
  for (std::int32_t n = 1; problem.empty() && n <= file.highest_record_number(); ++n) {
    file.get(n);
    if (last_error.code() == data::error::kRecordNotFound) continue;  // a deleted record
    if (last_error.code() != data::error::kNone) problem = what_failed(last_error);
    states.insert(data::fold_case(file.field(data::sta::kAbb)));
  }
  if (problem.empty()) return states;
  warnings.add("STATES.DAT not read", about_file(name, problem),
               "the states are not checked against it");
  return std::nullopt;
}

}  // namespace

RecordSet read_records(std::string csv_text, std::string_view csv_name, const FileColumns& columns,
                       std::ostream& warnings, Progress& progress, const ImportChecks& checks) {
  progress.step("reading " + std::string(csv_name), static_cast<std::int64_t>(csv_text.size()));
  CsvReader reader(std::move(csv_text));
  RecordSet records;
  Warnings warned(warnings, progress, checks.strict);
  records.count = read_rows(reader, csv_name, columns, checks, warned, progress,
                            [&](std::string_view record) { records.bytes += record; });
  warned.tell_unshown(csv_name);
  records.warnings = warned.count();
  return records;
}

void import_file(IoMeter& fs, const FileColumns& columns, const std::string& csv_path,
                 const ImportOptions& options, std::ostream& out, std::ostream& err,
                 Progress& progress) {
  const data::FileDecl& decl = columns.decl;
  const std::string name(decl.name);
  // Until commit() succeeds, the directory is as it was. The files of fs are the POSIX file
  // system's, each a descriptor of its own (and the meter's count takes calls at once).
  data::FileSetWriter writer(decl, fs, {}, data::FileCalls::kPerFile);
  auto check = [&](const data::Status& status) {
    if (status.ok()) return;
    if (status.code() == data::error::kFileInUse) {
      throw ToolError(about_file(name, what_failed(status)));
    }
    throw ToolError("writing " + about_file(name, what_failed(status)));
  };
  check(writer.begin());  // takes the set's lock: nobody else writes it until the end
  if (!options.replace) {
    auto existing = fs.open(name, data::OpenMode::kReadOnly);
    if (existing.status.system_error() != ENOENT) {
      throw ToolError(name + " already exists (use --replace to overwrite it)");
    }
  }
  Warnings warnings(err, progress, options.strict, options.verbose);
  ImportChecks checks;
  checks.strict = options.strict;
  if (&decl == &data::zip_declaration()) checks.states = known_states(fs, warnings);
  CsvFile file(csv_path);
  const std::string csv_name = data::printable(csv_path);  // as messages show it
  progress.step("importing " + csv_name, file.size());

  CsvReader reader([&file](char* buffer, std::size_t size) { return file.read(buffer, size); });
  const std::int64_t count =
      read_rows(reader, csv_name, columns, checks, warnings, progress,
                [&](std::string_view record) { check(writer.append(record)); });
  warnings.tell_unshown(csv_name);
  const double record_bytes = static_cast<double>(count) * decl.record_length;
  progress.step("building the keys of " + name,
                static_cast<std::int64_t>(record_bytes * kKeyBuildIoPerRecordByte));
  fs.report_to(&progress);
  check(writer.commit());
  fs.report_to(nullptr);
  progress.erase();
  out << name << ": " << counted(count, "record") << " imported";
  if (warnings.count() > 0) out << ", " << counted(warnings.count(), "warning");
  out << '\n';
}

}  // namespace talveron::dbtool
