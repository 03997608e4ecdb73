#include "data/set/repair.h"

#include <algorithm>
#include <optional>

#include "data/data_file.h"
#include "data/errors.h"
#include "data/keys/key_build.h"
#include "data/keys/key_file.h"
#include "data/set/commit_journal.h"
#include "data/set/file_set.h"
#include "data/set/repair_sources.h"
#include "data/set/set_lock.h"

namespace talveron::data {

namespace {

constexpr std::size_t kWriteChunk = 1 << 20;

// Takes the set's lock for writing. A damaged journal does not stop a repair: the commit it
// recorded cannot be finished, its temporaries go as leftovers, and whatever it had renamed
// already is read like any other file. after_commit tells that this happened: the files may
// then hold the versions from before and after that commit.
Status lock_for_repair(FileSystem& fs, const FileDecl& decl, SetLock& lock, RepairReport& report,
                       bool& after_commit) {
  Status locked = lock.acquire(fs, decl, SetAccess::kCreate);
  after_commit = locked.code() == error::kInvalidDataFile;
  if (after_commit) {
    fs.remove(journal_file_name(decl));
    report.notes.push_back(journal_file_name(decl) +
                           ": damaged; the commit it recorded could not be finished from it");
    locked = lock.acquire(fs, decl, SetAccess::kCreate);
  }
  if (locked.ok() && !lock.writable()) {
    return Status(error::kAccessDenied,
                  "the directory of " + std::string(decl.name) + " may only be read");
  }
  return locked;
}

// What the files of the set hold: the data file, each key file, and the versions they make up,
// the data file's first.
struct Survey {
  explicit Survey(const FileDecl& decl) : data(decl) {}
  DataView data;
  std::vector<KeySource> keys;
  std::vector<RecordVersion> versions;
  int data_version = -1;

  std::uint32_t latest_session() const {
    std::uint32_t latest = data.state.session;
    for (const KeySource& key : keys) latest = std::max(latest, key.header.session);
    return latest;
  }
};

// Whether key file `key` is one that a session which did not end left behind beside its dirty
// data file: of an earlier stamp and session. That session may have written some of its pages
// (changed pages beyond its budget reach the disk in mid-session), so it holds no version of its
// own.
bool left_by_unfinished_session(const DataView& data, const KeySource& key) {
  if (!data.present || !data.state.dirty || key.header.stamp == data.state.stamp) return false;
  const std::uint32_t ours = data.state.session;
  const std::uint32_t theirs = key.header.session;
  return ours == 0 || theirs == 0 || theirs < ours;
}

// Groups the files by stamp. The data file's version counts its sound live slots, or, when a
// key file of it is whole, that file's count of records, which the repair will restore.
void find_versions(const FileDecl& decl, Survey& s, std::vector<std::string>& notes) {
  if (s.data.present) {
    RecordVersion v;
    v.stamp = s.data.state.stamp;
    v.session = s.data.state.session;
    v.files.emplace_back(decl.name);
    v.records = s.data.live;
    v.damaged = static_cast<std::int64_t>(s.data.damaged.size());
    v.whole = s.data.damaged.empty() && !s.data.cut_short();
    v.unfinished = s.data.state.dirty;
    s.versions.push_back(v);
    s.data_version = 0;
  }
  for (const KeySource& key : s.keys) {
    if (!key.readable) continue;
    if (left_by_unfinished_session(s.data, key)) {
      notes.push_back(key.name + ": older than " + std::string(decl.name) +
                      ", which a session that did not end left; made anew from its records");
      continue;
    }
    auto same = std::find_if(s.versions.begin(), s.versions.end(), [&](const RecordVersion& v) {
      return v.stamp != 0 && v.stamp == key.header.stamp;
    });
    if (same == s.versions.end()) {
      RecordVersion v;
      v.stamp = key.header.stamp;
      v.session = key.header.session;
      v.records = static_cast<std::int64_t>(key.header.meta.entry_count);
      s.versions.push_back(v);
      same = s.versions.end() - 1;
    }
    same->files.push_back(key.name);
    if (key.whole()) {
      same->whole = true;
      same->records = static_cast<std::int64_t>(key.header.meta.entry_count);
    }
  }
}

// The latest of the versions that `eligible` admits, by session number, whole ones before the
// others when `whole_first`; the data file's among equals. -1 when none is admitted.
template <class Eligible>
int latest_version(const Survey& s, bool whole_first, Eligible eligible) {
  const auto before = [whole_first](const RecordVersion& a, const RecordVersion& b) {
    if (whole_first && a.whole != b.whole) return a.whole;
    return a.session > b.session;
  };
  int best = -1;
  for (int i = 0; i < static_cast<int>(s.versions.size()); ++i) {
    if (eligible(i) && (best < 0 || before(s.versions[i], s.versions[best]))) best = i;
  }
  return best;
}

int key_files_version(const Survey& s) {
  return latest_version(s, true, [&](int i) {
    return static_cast<int>(s.versions[i].files.size()) > (i == s.data_version ? 1 : 0);
  });
}

// The version to keep, or the failure that says why none is chosen (nothing is changed then).
Status choose_version(const FileDecl& decl, const Survey& s, RepairChoice choice, bool after_commit,
                      int& chosen) {
  const std::string name(decl.name);
  chosen = -1;
  switch (choice) {
    case RepairChoice::kDataFile:
      chosen = s.data_version;
      if (chosen < 0) {
        return Status(error::kInvalidDataFile,
                      name + " holds no records to keep: nothing was changed");
      }
      return {};
    case RepairChoice::kKeyFiles:
      chosen = key_files_version(s);
      if (chosen < 0) {
        return Status(error::kFileNotFound,
                      "no key file of " + name + " holds its records: nothing was changed");
      }
      return {};
    case RepairChoice::kByItself:
      break;
  }
  if (s.versions.empty() && !s.data.foreign) {
    return Status(error::kFileNotFound, "no copy of any record of " + name + " was found");
  }
  if (s.data.foreign) {
    return Status(error::kInvalidDataFile,
                  name + ": not a data file of this program, so repair leaves it alone" +
                      (s.versions.empty() ? " (and no key file holds a record of it)"
                                          : " unless told to make it anew from the key files"));
  }
  if (s.versions.size() == 1) {
    chosen = 0;
  } else if (after_commit) {
    chosen = latest_version(s, false, [&](int i) { return s.versions[i].whole; });
  }
  if (chosen >= 0) return {};
  return Status(error::kInvalidDataFile,
                name + ": its files hold " + std::to_string(s.versions.size()) +
                    " versions of the records, so repair changed nothing until told which to keep");
}

// Writes the repaired data file slot by slot, in large writes, and hands its live records to
// the key builder.
class RepairedSet {
 public:
  RepairedSet(const FileDecl& decl, File& file, KeySetBuilder& keys)
      : decl_(decl), file_(file), keys_(keys), slot_(slot_size_for(decl.record_length)) {}

  Status header(const DataState& state) { return put(encode_data_header(decl_, state)); }
  Status slot(std::int32_t number, const char* record) {
    std::vector<std::uint8_t> bytes(slot_);
    encode_slot(decl_, record != nullptr, record, bytes.data());
    if (record != nullptr) {
      if (Status e = keys_.add(record, number)) return e;
      ++live_;
    }
    return put(bytes);
  }
  Status finish() {
    if (Status e = flush()) return e;
    return file_.sync();
  }
  std::int64_t live() const { return live_; }

 private:
  Status put(const std::vector<std::uint8_t>& bytes) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    return pending_.size() >= kWriteChunk ? flush() : Status();
  }
  Status flush() {
    if (Status s = file_.write_at(offset_, pending_)) return s;
    offset_ += pending_.size();
    pending_.clear();
    return {};
  }

  const FileDecl& decl_;
  File& file_;
  KeySetBuilder& keys_;
  int slot_;
  std::vector<std::uint8_t> pending_;
  std::uint64_t offset_ = 0;
  std::int64_t live_ = 0;
};

// The copy to restore: the one that most key files hold.
const Copy& best_copy(const std::vector<Copy>& forms) {
  return *std::max_element(forms.begin(), forms.end(), [](const Copy& a, const Copy& b) {
    return a.sources.size() < b.sources.size();
  });
}

// Gives, for each slot the data file cannot give, the copy to restore, and reports it. For the
// data file's version it names the records restored and those lost; for a version that comes
// whole from the key files (data null) it counts them, and a number that no copy holds is a
// deleted record.
class Restorer {
 public:
  Restorer(Copies& copies, const DataView* data, RepairReport& report)
      : copies_(copies), data_(data), report_(report) {}

  // The record for slot n, or null when no copy holds it; failure() tells of a read that failed.
  const char* record(std::int32_t n) {
    if (Status e = copies_.versions_of(n, forms_)) failure_ = e;
    if (forms_.empty()) {
      if (data_ != nullptr) (n <= data_->end ? report_.lost : report_.unknown).push_back(n);
      return nullptr;
    }
    const Copy& copy = best_copy(forms_);
    if (data_ != nullptr && report_.restored_lines.size() < kRestoredNamed) {
      std::string line =
          "record " + std::to_string(n) + " restored from " + describe_names(copy.sources);
      if (forms_.size() > 1) line += " (the key files held other forms of it too)";
      report_.restored_lines.push_back(line);
    }
    ++report_.restored;
    return copy.record.data();
  }
  const Status& failure() const { return failure_; }

 private:
  Copies& copies_;
  const DataView* data_;
  RepairReport& report_;
  std::vector<Copy> forms_;
  Status failure_;
};

// Writes the repaired data file and its keys as temporaries and puts them in place: when data
// is given, every slot as the data file has it, damaged and missing ones from the copies; then
// slots up to `highest` from the copies, deleted where no copy holds a record, so that record
// numbers stay as they were.
Status write_repaired_set(FileSystem& fs, const FileDecl& decl, DataView* data, Restorer& restorer,
                          std::int32_t highest, std::uint32_t session, const Options& options,
                          RepairReport& report) {
  Temporaries temporaries(fs, decl);
  KeySetBuilder keys(fs, decl, options.sort_memory / 2, unique_scratch_suffix());
  const std::uint64_t stamp = new_stamp();
  std::unique_ptr<File> file;
  if (Status e = temporaries.create(std::string(decl.name), file)) return e;
  RepairedSet set(decl, *file, keys);
  if (Status e = set.header({stamp, false, highest, session})) return e;
  std::int32_t from_copies = 1;
  if (data != nullptr) {
    Status e = data->file.scan([&](std::int32_t n, SlotState state, const char* record) {
      if (n > data->end) return Status();
      if (state == SlotState::kDamaged) record = restorer.record(n);
      return restorer.failure() ? restorer.failure() : set.slot(n, record);
    });
    if (e) return e;
    from_copies = data->end + 1;
  }
  for (std::int32_t n = from_copies; n <= highest; ++n) {
    const char* record = restorer.record(n);
    if (restorer.failure()) return restorer.failure();
    if (Status e = set.slot(n, record)) return e;
  }
  if (Status e = set.finish()) return e;
  report.records = set.live();
  // The new data file stays open, and so locked (Temporaries::create), until it stands in place.
  if (Status e =
          write_key_temporaries(decl, keys, options.page_size, stamp, session, temporaries)) {
    return e;
  }
  return temporaries.commit();
}

// Reads the data file and every key file; the key files of the data file's stamp give the
// records it lacks.
Status survey_set(FileSystem& fs, const FileDecl& decl, Survey& s, Copies& copies,
                  RepairReport& report) {
  if (Status e = read_data(fs, decl, s.data, report.notes)) return e;
  if (s.data.present && s.data.cut_short()) {
    report.notes.push_back(cut_short_text(s.data.end, "its header says", s.data.state.slots));
  }
  s.keys.resize(decl.keys.size());
  for (int k = 0; k < static_cast<int>(decl.keys.size()); ++k) {
    // The header is read first, so its stamp is known before any entry is taken.
    const KeySource& key = s.keys[k];
    const auto wanted = [&](std::int32_t n) {
      return s.data.present && key.header.stamp == s.data.state.stamp && s.data.lacks(n);
    };
    if (Status e = read_key_file(fs, decl, k, wanted, copies, s.keys[k], report.notes)) return e;
  }
  find_versions(decl, s, report.notes);
  return copies.finish();
}

// Keeps the data file's version: its sound slots, its damaged and cut-off records from the key
// files of its stamp (in same_stamp), the rest of them lost.
Status keep_data_version(FileSystem& fs, const FileDecl& decl, Survey& s, Copies& same_stamp,
                         std::uint32_t session, const Options& options, RepairReport& report) {
  std::int32_t highest = std::max(s.data.end, s.data.state.slots);
  for (const KeySource& key : s.keys) {
    if (key.readable && key.header.stamp == s.data.state.stamp) {
      highest = std::max(highest, key.highest);
    }
  }
  Restorer restorer(same_stamp, &s.data, report);
  return write_repaired_set(fs, decl, &s.data, restorer, highest, session, options, report);
}

// Keeps a version that key files hold: every record comes from them, the data file is made anew.
Status keep_key_version(FileSystem& fs, const FileDecl& decl, Survey& s,
                        const RecordVersion& version, std::uint32_t session, const Options& options,
                        RepairReport& report) {
  if (s.data.foreign) report.notes.push_back("not a data file of this program: made anew");
  Copies copies(fs, decl, options.sort_memory / 2);
  std::int32_t highest = 0;
  std::vector<std::string> ignored;
  std::vector<std::string> sources;
  for (int k = 0; k < static_cast<int>(decl.keys.size()); ++k) {
    if (!s.keys[k].readable || s.keys[k].header.stamp != version.stamp) continue;
    sources.push_back(s.keys[k].name);
    KeySource again;
    const auto every = [](std::int32_t) { return true; };
    if (Status e = read_key_file(fs, decl, k, every, copies, again, ignored)) return e;
    highest = std::max(highest, again.highest);
  }
  if (Status e = copies.finish()) return e;
  s.data.file.close();
  Restorer restorer(copies, nullptr, report);
  if (Status e =
          write_repaired_set(fs, decl, nullptr, restorer, highest, session, options, report)) {
    return e;
  }
  report.notes.push_back("every record taken from " + describe_names(sources));
  report.lost_uncounted = std::max<std::int64_t>(0, version.records - report.records);
  return {};
}

}  // namespace

Status repair_file_set(FileSystem& fs, const FileDecl& decl, RepairReport& report, Options options,
                       RepairChoice choice) {
  report = {};
  SetLock lock;
  bool after_commit = false;
  if (Status e = lock_for_repair(fs, decl, lock, report, after_commit)) return e;

  // Half of the memory holds the copies, half the new keys' sorts.
  Survey s(decl);
  std::optional<Copies> same_stamp(std::in_place, fs, decl, options.sort_memory / 2);
  if (Status e = survey_set(fs, decl, s, *same_stamp, report)) return e;
  int chosen = -1;
  Status chose = choose_version(decl, s, choice, after_commit, chosen);
  if (s.versions.size() > 1 || s.data.foreign) {
    report.versions = s.versions;
    report.data_file_version = s.data_version;
    report.key_files_version = key_files_version(s);
    report.kept = chosen;
  }
  if (chose) return chose;
  const std::uint32_t session = next_session(s.latest_session());
  if (chosen == s.data_version) {
    return keep_data_version(fs, decl, s, *same_stamp, session, options, report);
  }
  same_stamp.reset();  // its memory goes to the copies of the version kept
  return keep_key_version(fs, decl, s, s.versions[chosen], session, options, report);
}

}  // namespace talveron::data
