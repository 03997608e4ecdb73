#include "tools/talveron-db/maintenance.h"

#include <string>

#include "data/errors.h"
#include "data/keyed_file.h"
#include "data/repair.h"
#include "tools/talveron-db/failure_text.h"

namespace talveron::dbtool {
namespace {

std::string what_went_wrong(const data::LastError& error) {
  if (error.code() == data::error::kFileNotFound) return "the file is missing";
  return what_failed(error);
}

// One file: what OPEN reports, then what the consistency check finds.
bool check_one(const data::FileDecl& decl, data::FileSystem& fs, std::ostream& out,
               std::ostream& err, Progress& progress) {
  const std::string name(decl.name);
  auto problem = [&](const std::string& what) {
    progress.erase();
    err << "talveron-db: " << name << ": " << what << '\n';
  };
  data::LastError last_error;
  data::KeyedFile file(decl, fs, last_error);
  try {
    file.open_for_reading();
  } catch (const data::LayoutMismatch& e) {
    problem(std::string("not a file of this layout: ") + e.what());
    return false;
  }
  bool consistent = last_error.code() == data::error::kNone;
  if (!consistent) problem(what_went_wrong(last_error));
  if (!file.is_open()) return false;

  data::CheckReport report = file.check();
  progress.erase();
  for (const std::string& what : report.problems) problem(what);
  for (const std::string& what : report.notes) problem("note: " + what);
  consistent = consistent && report.problems.empty();
  out << name << ": " << report.live_records << " records, " << decl.keys.size()
      << (decl.keys.size() == 1 ? " key" : " keys") << (consistent ? ": consistent" : ": NOT consistent")
      << '\n';
  return consistent;
}

bool rebuild_one(const data::FileDecl& decl, data::FileSystem& fs, std::ostream& out,
                 std::ostream& err, Progress& progress) {
  const std::string name(decl.name);
  data::LastError last_error;
  data::KeyedFile file(decl, fs, last_error);
  try {
    file.build();
    progress.erase();
  } catch (const data::LayoutMismatch& e) {
    progress.erase();
    err << "talveron-db: " << name << ": not a file of this layout: " << e.what() << '\n';
    return false;
  }
  if (last_error.code() != data::error::kNone) {
    std::string what = what_went_wrong(last_error);
    const std::string& detail = last_error.detail();
    if (last_error.code() == data::error::kInvalidDataFile &&
        (detail.ends_with(" is damaged") || detail.ends_with(" are damaged"))) {
      const bool several = last_error.detail().starts_with("records ");
      what = last_error.detail() + ": a rebuild would leave " + (several ? "them" : "it") +
             " out of the keys, so nothing was changed (run talveron-db repair, which restores " +
             (several ? "them" : "it") + " from the key files)";
    }
    err << "talveron-db: " << name << ": " << what << '\n';
    return false;
  }
  out << name << ": key files rebuilt\n";
  return true;
}

bool repair_one(const data::FileDecl& decl, data::FileSystem& fs, std::ostream& out,
                std::ostream& err, Progress& progress) {
  const std::string name(decl.name);
  data::RepairReport report;
  std::string detail;
  data::ErrorCode code = data::error::kNone;
  try {
    code = data::repair_file_set(fs, decl, report, detail);
    progress.erase();
  } catch (const data::LayoutMismatch& e) {
    progress.erase();
    err << "talveron-db: " << name << ": not a file of this layout: " << e.what() << '\n';
    return false;
  }
  for (const std::string& note : report.notes) out << name << ": " << note << '\n';
  if (code != data::error::kNone) {
    data::LastError failure;
    failure.set(code, detail);
    const bool foreign = code == data::error::kInvalidDataFile && !detail.empty();
    err << "talveron-db: " << name << ": " << (foreign ? detail : what_went_wrong(failure))
        << '\n';
    return false;
  }
  for (const std::string& line : report.restored_lines) out << name << ": " << line << '\n';
  const auto unnamed = report.restored - static_cast<std::int64_t>(report.restored_lines.size());
  if (unnamed > 0) out << name << ": and " << unnamed << " more records restored\n";
  if (!report.unknown.empty()) {
    out << name << ": " << data::describe_numbers(report.unknown)
        << (report.unknown.size() == 1 ? " is" : " are")
        << " in no copy past the end of the data file (deleted before, or lost); "
           "kept as deleted\n";
  }
  if (!report.lost.empty()) {
    err << "talveron-db: " << name << ": " << data::describe_numbers(report.lost)
        << (report.lost.size() == 1 ? " is" : " are")
        << " damaged and in no key file: lost (kept as deleted)\n";
  }
  out << name << ": repaired: " << report.records << " records, " << report.restored
      << " restored from the key files, " << report.lost.size() << " lost\n";
  return report.lost.empty();
}

// Runs one file's command on TALVERON.DAT, then on STATES.DAT, whatever the first gave.
using OneFile = bool (*)(const data::FileDecl&, data::FileSystem&, std::ostream&, std::ostream&,
                         Progress&);
bool for_both_files(const std::string& doing, OneFile one, data::FileSystem& fs,
                    std::ostream& out, std::ostream& err, Progress& progress) {
  bool all = true;
  for (const data::FileDecl* decl : {&data::zip_declaration(), &data::sta_declaration()}) {
    progress.step(doing + std::string(decl->name));
    all = one(*decl, fs, out, err, progress) && all;
  }
  progress.erase();
  return all;
}

}  // namespace

bool check_files(data::FileSystem& fs, std::ostream& out, std::ostream& err, Progress& progress) {
  return for_both_files("checking ", check_one, fs, out, err, progress);
}

bool repair_files(data::FileSystem& fs, std::ostream& out, std::ostream& err, Progress& progress) {
  return for_both_files("repairing ", repair_one, fs, out, err, progress);
}

bool rebuild_files(data::FileSystem& fs, std::ostream& out, std::ostream& err, Progress& progress) {
  return for_both_files("rebuilding the keys of ", rebuild_one, fs, out, err, progress);
}

}  // namespace talveron::dbtool
