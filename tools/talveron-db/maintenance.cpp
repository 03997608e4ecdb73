#include "tools/talveron-db/maintenance.h"

#include <string>

#include "data/errors.h"
#include "data/keyed_file.h"

namespace talveron::dbtool {
namespace {

std::string what_open_found(int code) {
  switch (code) {
    case data::error::kFileNotFound:
      return "the file is missing";
    case data::error::kKeyFileMustBeRebuilt:
      return "a key file is missing or stale (run talveron-db rebuild)";
    case data::error::kInvalidKeyFile:
      return "a key file is not usable (run talveron-db rebuild)";
    default:
      return std::string(data::error_text(code));
  }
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
    file.open();
  } catch (const data::LayoutMismatch& e) {
    problem(std::string("not a file of this layout: ") + e.what());
    return false;
  }
  const int opened = last_error.code();
  bool consistent = opened == data::error::kNone || opened == data::error::kFileOpenedReadOnly;
  if (!consistent) problem(what_open_found(opened));
  if (!file.is_open()) return false;

  data::CheckReport report = file.check();
  progress.erase();
  for (const std::string& what : report.problems) problem(what);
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
    err << "talveron-db: " << name << ": " << what_open_found(last_error.code()) << '\n';
    return false;
  }
  out << name << ": key files rebuilt\n";
  return true;
}

}  // namespace

bool check_files(data::FileSystem& fs, std::ostream& out, std::ostream& err, Progress& progress) {
  bool consistent = true;
  for (const data::FileDecl* decl : {&data::zip_declaration(), &data::sta_declaration()}) {
    progress.step("checking " + std::string(decl->name));
    consistent = check_one(*decl, fs, out, err, progress) && consistent;
  }
  progress.erase();
  return consistent;
}

bool rebuild_files(data::FileSystem& fs, std::ostream& out, std::ostream& err, Progress& progress) {
  bool rebuilt = true;
  for (const data::FileDecl* decl : {&data::zip_declaration(), &data::sta_declaration()}) {
    progress.step("rebuilding the keys of " + std::string(decl->name));
    rebuilt = rebuild_one(*decl, fs, out, err, progress) && rebuilt;
  }
  progress.erase();
  return rebuilt;
}

}  // namespace talveron::dbtool
