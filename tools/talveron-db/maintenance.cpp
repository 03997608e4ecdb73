#include "tools/talveron-db/maintenance.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "data/data_file.h"
#include "data/errors.h"
#include "data/keyed_file.h"
#include "data/keys/key_file.h"
#include "data/layout_signature.h"
#include "data/set/repair.h"
#include "tools/talveron-db/failure_text.h"

namespace talveron::dbtool {
namespace {

// What each command reads and writes for each byte of a file set: every file read once or
// twice, the new files written, and the sorts' runs beyond their memory written and read back
// (measured on sets of one and ten million records).
constexpr double kCheckIoPerByte = 3.5;
constexpr double kRebuildIoPerByte = 2.6;
constexpr double kRepairIoPerByte = 4.7;

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// Whether the key file's header is sound and made for this key, as OPEN judges it.
bool sound_key_file(const data::FileDecl& decl, int key, data::File& file) {
  std::uint8_t head[data::kKeyHeaderSize];
  data::Result<std::size_t> got = file.read_at(0, head);
  data::Result<std::uint64_t> size = file.size();
  data::KeyFileHeader h;
  return got.ok() && size.ok() && data::decode_key_header(head, got.value, h) &&
         h.signature == data::key_signature(decl, key) &&
         h.key_length == data::key_length(decl, key) && h.record_length == decl.record_length &&
         size.value >=
             data::key_pages_offset(h.page_size) +
                 std::uint64_t{h.meta.page_count} * static_cast<std::uint64_t>(h.page_size);
}

// What mends a set whose check found problems: repair where records are damaged or cut off the
// data file, as a rebuild would leave them out (and refuses to run); a rebuild where only the key
// files are wrong.
const char* kRunRepair = "run talveron-db repair";
const char* kRunRebuild = "run talveron-db rebuild";

// Why OPEN found the key files unusable (kKeyFileMustBeRebuilt or kInvalidKeyFile), naming the
// files: those missing, those damaged, or else that they are out of date (made for other
// records, or the data file changed after them); then the advice.
std::string unusable_keys_text(data::FileSystem& fs, const data::FileDecl& decl,
                               const char* advice) {
  std::vector<std::string> missing, damaged;
  for (int k = 0; k < static_cast<int>(decl.keys.size()); ++k) {
    const std::string name = data::key_file_name(decl, k);
    auto opened = fs.open(name, data::OpenMode::kReadOnly);
    if (opened.status.system_error() == ENOENT) {
      missing.push_back(name);
    } else if (!opened.ok() || !sound_key_file(decl, k, *opened.value)) {
      damaged.push_back(name);
    }
  }
  std::vector<std::string> parts;
  if (!missing.empty())
    parts.push_back(listed(missing) + (missing.size() == 1 ? " is" : " are") + " missing");
  if (!damaged.empty())
    parts.push_back(listed(damaged) + (damaged.size() == 1 ? " is" : " are") + " damaged");
  std::string text =
      parts.empty() ? "the key files are out of date with the records" : listed(parts);
  return text + " (" + advice + ")";
}

// The damaged slots of the data file: the records a rebuild refuses to leave out.
std::vector<std::int32_t> damaged_records(data::FileSystem& fs, const data::FileDecl& decl) {
  std::vector<std::int32_t> damaged;
  data::DataFile data(decl);
  if (data.open(fs, std::string(decl.name), true)) return damaged;
  data.scan([&](std::int32_t number, data::SlotState state, const char*) {
    if (state == data::SlotState::kDamaged) damaged.push_back(number);
    return data::Status();
  });
  return damaged;
}

// One file: what OPEN reports, then what the consistency check finds.
bool check_one(const data::FileDecl& decl, data::FileSystem& fs, std::ostream& out,
               std::ostream& err, Progress& progress) {
  const std::string name(decl.name);
  auto problem = [&](const std::string& what) {
    progress.erase();
    err << "talveron-db: " << about_file(name, what) << '\n';
  };
  data::LastError last_error;
  data::KeyedFile file(decl, fs, last_error);
  try {
    file.open_for_reading();
  } catch (const data::LayoutMismatch& e) {
    problem(std::string("not a file of this layout: ") + e.what());
    return false;
  }
  const data::ErrorCode opened = last_error.code();
  const bool keys_unusable =
      opened == data::error::kKeyFileMustBeRebuilt || opened == data::error::kInvalidKeyFile;
  bool consistent = opened == data::error::kNone;
  if (!file.is_open()) {
    problem(keys_unusable ? unusable_keys_text(fs, decl, kRunRebuild) : what_failed(last_error));
    return false;
  }

  data::CheckReport report = file.check();
  progress.erase();
  const bool records_lost = !report.damaged.empty() || report.records_missing;
  if (keys_unusable) {
    problem(unusable_keys_text(fs, decl, records_lost ? kRunRepair : kRunRebuild));
  } else if (!consistent) {
    problem(what_failed(last_error));
  }
  // Why the keys could not be compared is said above, with the key files' names.
  for (const std::string& what : report.problems) problem(what);
  if (!keys_unusable && records_lost) {
    problem(std::string(kRunRepair) +
            ", which restores the records from the key files that hold them (a rebuild would "
            "leave them out)");
  } else if (!keys_unusable && report.keys_differ) {
    problem(std::string(kRunRebuild) + ", which makes the key files anew from the records");
  }
  for (const std::string& what : report.notes) problem("note: " + what);
  consistent = consistent && report.problems.empty() && report.keys_unusable.empty();
  out << name << ": " << counted(report.live_records, "record") << ", "
      << counted(static_cast<std::int64_t>(decl.keys.size()), "key")
      << (consistent ? ": consistent" : ": NOT consistent") << '\n';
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
    err << "talveron-db: "
        << about_file(name, std::string("not a file of this layout: ") + e.what()) << '\n';
    return false;
  }
  if (last_error.failed()) {
    std::string what = what_failed(last_error);
    const std::vector<std::int32_t> damaged = last_error.code() == data::error::kInvalidDataFile
                                                  ? damaged_records(fs, decl)
                                                  : std::vector<std::int32_t>{};
    if (!damaged.empty()) {
      const char* them = damaged.size() == 1 ? "it" : "them";
      what = data::describe_numbers(damaged) + (damaged.size() == 1 ? " is" : " are") +
             " damaged: a rebuild would leave " + them +
             " out of the keys, so nothing was changed (run talveron-db repair, which restores " +
             them + " from the key files)";
    }
    err << "talveron-db: " << about_file(name, what) << '\n';
    return false;
  }
  out << name << ": key files rebuilt\n";
  return true;
}

// "session 9 (stamp 3f9a0c1d2e4b5a69): TALVERON.STATEKEY and TALVERON.ZIPKEY, 42750 records".
std::string version_text(const data::RecordVersion& v) {
  char stamp[17] = "unknown";
  if (v.stamp != 0) {
    std::snprintf(stamp, sizeof stamp, "%016llx", static_cast<unsigned long long>(v.stamp));
  }
  std::string text = "session " + (v.session == 0 ? "unknown" : std::to_string(v.session)) +
                     " (stamp " + stamp + "): " + data::describe_names(v.files) + ", " +
                     counted(v.records, "record");
  if (v.unfinished) text += ", of a session that did not end";
  if (!v.whole) {
    text += v.damaged > 0 ? ", not whole: " + counted(v.damaged, "damaged slot")
                          : ", not whole: no file holds all of it";
  }
  return text;
}

// "session 9: 42750 records".
std::string kept_text(const data::RecordVersion& v) {
  return "session " + (v.session == 0 ? "unknown" : std::to_string(v.session)) + ": " +
         counted(v.records, "record");
}

// Which files held which version of the records, and which one was kept; where none was, what
// each choice would keep.
void report_versions(const std::string& name, const data::RepairReport& report, std::ostream& out) {
  if (report.versions.empty()) return;
  out << name << ": the files hold " << counted(std::int64_t(report.versions.size()), "version")
      << " of the records:\n";
  for (int i = 0; i < static_cast<int>(report.versions.size()); ++i) {
    out << name << ":   " << version_text(report.versions[i]);
    if (report.kept >= 0) out << (i == report.kept ? ": kept" : ": given up");
    out << '\n';
  }
  if (report.kept >= 0) return;
  if (report.data_file_version >= 0) {
    out << name << ": `talveron-db repair --from-data` would keep "
        << kept_text(report.versions[report.data_file_version]) << '\n';
  }
  if (report.key_files_version >= 0) {
    out << name << ": `talveron-db repair --from-keys` would keep "
        << kept_text(report.versions[report.key_files_version]) << '\n';
  }
}

data::RepairChoice repair_choice(RepairFrom from) {
  switch (from) {
    case RepairFrom::kDataFile:
      return data::RepairChoice::kDataFile;
    case RepairFrom::kKeyFiles:
      return data::RepairChoice::kKeyFiles;
    case RepairFrom::kAsFound:
      break;
  }
  return data::RepairChoice::kByItself;
}

bool repair_one(const data::FileDecl& decl, RepairFrom from, data::FileSystem& fs,
                std::ostream& out, std::ostream& err, Progress& progress) {
  const std::string name(decl.name);
  data::RepairReport report;
  data::Status repaired;
  try {
    repaired = data::repair_file_set(fs, decl, report, {}, repair_choice(from));
    progress.erase();
  } catch (const data::LayoutMismatch& e) {
    progress.erase();
    err << "talveron-db: "
        << about_file(name, std::string("not a file of this layout: ") + e.what()) << '\n';
    return false;
  }
  for (const std::string& note : report.notes) out << name << ": " << note << '\n';
  report_versions(name, report, out);
  if (repaired) {
    // A file repair cannot use says so itself; advice to repair it would go round in a circle.
    const bool unusable = repaired.code() == data::error::kInvalidDataFile;
    err << "talveron-db: " << about_file(name, unusable ? repaired.detail() : what_failed(repaired))
        << '\n';
    return false;
  }
  for (const std::string& line : report.restored_lines) out << name << ": " << line << '\n';
  const auto unnamed = report.restored - static_cast<std::int64_t>(report.restored_lines.size());
  if (unnamed > 0 && !report.restored_lines.empty()) {
    out << name << ": and " << counted(unnamed, "more record") << " restored\n";
  }
  if (!report.unknown.empty()) {
    out << name << ": " << data::describe_numbers(report.unknown)
        << (report.unknown.size() == 1 ? " is" : " are")
        << " in no copy past the end of the data file (deleted before, or lost); "
           "kept as deleted\n";
  }
  if (!report.lost.empty()) {
    err << "talveron-db: " << name << ": " << data::describe_numbers(report.lost)
        << (report.lost.size() == 1 ? " is" : " are")
        << " damaged and in no key file of its version: lost (kept as deleted)\n";
  }
  if (report.lost_uncounted > 0) {
    err << "talveron-db: " << name << ": " << counted(report.lost_uncounted, "record")
        << " of the version kept " << (report.lost_uncounted == 1 ? "was" : "were")
        << " in damaged pages of every key file: lost\n";
  }
  const std::int64_t lost = static_cast<std::int64_t>(report.lost.size()) + report.lost_uncounted;
  out << name << ": repaired: " << counted(report.records, "record") << ", " << report.restored
      << " restored from the key files, " << lost << " lost\n";
  return lost == 0;
}

// The bytes of the data file and its key files.
std::int64_t set_size(IoMeter& fs, const data::FileDecl& decl) {
  std::int64_t size = fs.file_size(std::string(decl.name));
  for (int k = 0; k < static_cast<int>(decl.keys.size()); ++k) {
    size += fs.file_size(data::key_file_name(decl, k));
  }
  return size;
}

// Runs one file's command on TALVERON.DAT, then on STATES.DAT, whatever the first gave. The bar
// of each counts the bytes read and written against the set's size times io_per_byte, what
// the command moves for each byte of a set (measured on large files).
using OneFile = std::function<bool(const data::FileDecl&, data::FileSystem&, std::ostream&,
                                   std::ostream&, Progress&)>;
bool for_both_files(const std::string& doing, const OneFile& one, double io_per_byte, IoMeter& fs,
                    std::ostream& out, std::ostream& err, Progress& progress) {
  bool all = true;
  for (const data::FileDecl* decl : {&data::zip_declaration(), &data::sta_declaration()}) {
    const std::int64_t size = set_size(fs, *decl);
    progress.step(doing + std::string(decl->name),
                  static_cast<std::int64_t>(static_cast<double>(size) * io_per_byte));
    fs.report_to(&progress);
    all = one(*decl, fs, out, err, progress) && all;
    fs.report_to(nullptr);
  }
  progress.erase();
  return all;
}

}  // namespace

bool check_files(IoMeter& fs, std::ostream& out, std::ostream& err, Progress& progress) {
  return for_both_files("checking ", check_one, kCheckIoPerByte, fs, out, err, progress);
}

bool repair_files(IoMeter& fs, RepairFrom from, std::ostream& out, std::ostream& err,
                  Progress& progress) {
  const auto one = [from](const data::FileDecl& decl, data::FileSystem& files, std::ostream& o,
                          std::ostream& e,
                          Progress& p) { return repair_one(decl, from, files, o, e, p); };
  return for_both_files("repairing ", one, kRepairIoPerByte, fs, out, err, progress);
}

bool rebuild_files(IoMeter& fs, std::ostream& out, std::ostream& err, Progress& progress) {
  return for_both_files("rebuilding the keys of ", rebuild_one, kRebuildIoPerByte, fs, out, err,
                        progress);
}

}  // namespace talveron::dbtool
