#include "data/set/repair.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "data/byte_order.h"
#include "data/data_file.h"
#include "data/errors.h"
#include "data/keys/entry_sorter.h"
#include "data/keys/key_build.h"
#include "data/keys/key_file.h"
#include "data/keys/key_page.h"
#include "data/layout_signature.h"
#include "data/set/commit_journal.h"
#include "data/set/file_set.h"
#include "data/set/set_lock.h"

namespace talveron::data {

namespace {

constexpr std::size_t kReadChunk = 1 << 20;

// A record found in key entries, and the key files that hold it in that form.
struct Copy {
  std::string record;
  std::vector<std::string> sources;
  bool current = false;  // one of them was current with the data file
};

// The copies of the records that the data file cannot give, sorted by record number in
// bounded memory (entry_sorter.h), however many records must come from the key files. An
// entry is the record number (big-endian), the key, a sequence number (so that no two are
// equal), whether the key file was current, and the record.
class Copies {
 public:
  Copies(FileSystem& fs, const FileDecl& decl, std::size_t memory)
      : decl_(decl),
        sorter_(fs, key_file_name(decl, 0) + unique_scratch_suffix(), kHead + decl.record_length,
                kKeySize, memory),
        entry_(kHead + decl.record_length) {}

  Status add(std::int32_t number, int key, bool current, const char* record) {
    store_be32(entry_.data(), static_cast<std::uint32_t>(number));
    entry_[4] = static_cast<std::uint8_t>(key);
    store_be32(entry_.data() + 5, sequence_++);
    entry_[9] = current ? 1 : 0;
    std::memcpy(entry_.data() + kHead, record, decl_.record_length);
    highest_ = std::max(highest_, number);
    return sorter_.add(entry_.data());
  }
  bool empty() const { return sorter_.size() == 0; }
  std::int32_t highest() const { return highest_; }
  Status finish() {
    if (Status e = sorter_.finish()) return e;
    return sorter_.next(next_);
  }

  // The versions of record n, one per distinct record with the key files that hold it; calls
  // come with increasing n.
  Status versions_of(std::int32_t n, std::vector<Copy>& out) {
    out.clear();
    while (next_ != nullptr && static_cast<std::int32_t>(load_be32(next_)) <= n) {
      if (static_cast<std::int32_t>(load_be32(next_)) == n) take(out);
      if (Status e = sorter_.next(next_)) return e;
    }
    return {};
  }

 private:
  static constexpr int kKeySize = 9;
  static constexpr int kHead = 10;

  void take(std::vector<Copy>& versions) {
    std::string record(reinterpret_cast<const char*>(next_ + kHead), decl_.record_length);
    const std::string source = key_file_name(decl_, next_[4]);
    const bool current = next_[9] == 1;
    for (Copy& c : versions) {
      if (c.record == record) {
        c.sources.push_back(source);
        c.current = c.current || current;
        return;
      }
    }
    versions.push_back({std::move(record), {source}, current});
  }

  const FileDecl& decl_;
  EntrySorter sorter_;
  std::vector<std::uint8_t> entry_;
  std::uint32_t sequence_ = 0;
  std::int32_t highest_ = 0;
  const std::uint8_t* next_ = nullptr;
};

// What the data file holds: it is read twice, once to find the damage, once to copy it.
struct DataView {
  explicit DataView(const FileDecl& decl) : file(decl) {}
  DataFile file;
  bool present = false;
  DataState state;
  std::int32_t slot_count = 0;
  std::vector<std::int32_t> damaged;
};

// Reads every sound leaf page of key file k, whatever its tree looks like, and keeps the
// entries of the records the data file cannot give (wanted): those whose record and key value
// agree, for the entry itself may have been written by a crashed session.
Status collect_key_copies(FileSystem& fs, const FileDecl& decl, int k, const DataView& data,
                          Copies& copies, std::vector<std::string>& notes) {
  const std::string name = key_file_name(decl, k);
  auto opened = fs.open(name, OpenMode::kReadOnly);
  if (!opened.ok()) {
    if (opened.status.system_error() != ENOENT) {
      notes.push_back(name + ": cannot be read, not used as a copy");
    }
    return {};
  }
  File& file = *opened.value;
  std::uint8_t head[kKeyHeaderSize];
  auto got = file.read_at(0, head);
  KeyFileHeader h;
  const int length = key_length(decl, k);
  if (!got.ok() || !decode_key_header(head, got.value, h) || h.key_length != length ||
      h.record_length != decl.record_length || h.signature != key_signature(decl, k)) {
    notes.push_back(name + ": its header is damaged, its entries are not used");
    return {};
  }
  const bool current = data.present && !data.state.dirty && h.stamp == data.state.stamp;
  const PageFormat f = page_format(h.page_size, length + 4, length + 4 + decl.record_length);
  auto size = file.size();
  if (!size.ok()) return size.status;
  const std::uint64_t first = key_pages_offset(f.page_size);
  const std::size_t per_chunk = std::max<std::size_t>(1, kReadChunk / f.page_size);
  std::vector<std::uint8_t> chunk(per_chunk * f.page_size);
  std::vector<std::uint8_t> folded(length);
  int damaged_pages = 0;
  for (std::uint64_t at = first; at + f.page_size <= size.value;) {
    auto read = file.read_at(at, chunk);
    if (!read.ok() || read.value < std::size_t(f.page_size)) break;
    std::size_t pages = read.value / f.page_size;
    for (std::size_t p = 0; p < pages; ++p) {
      const std::uint8_t* page = &chunk[p * f.page_size];
      if (!page_is_sound(page, f)) {
        ++damaged_pages;
        continue;
      }
      if (page_kind(page) != kLeafPage) continue;
      for (int i = 0; i < page_count(page); ++i) {
        const std::uint8_t* entry = leaf_entry(page, f, i);
        auto number = static_cast<std::int32_t>(load_be32(entry + length));
        if (number <= 0 ||
            (number <= data.slot_count &&
             !std::binary_search(data.damaged.begin(), data.damaged.end(), number))) {
          continue;
        }
        const char* record = reinterpret_cast<const char*>(entry + f.key_size);
        fold_key_value(decl, k, record, folded.data());
        if (std::memcmp(folded.data(), entry, length) != 0) continue;
        if (Status e = copies.add(number, k, current, record)) return e;
      }
    }
    at += pages * f.page_size;
  }
  if (damaged_pages > 0) {
    notes.push_back(name + ": " + std::to_string(damaged_pages) +
                    (damaged_pages == 1 ? " page is" : " pages are") + " damaged");
  }
  return {};
}

// The copy to restore: one current with the data file before others, then the one that most
// key files hold.
const Copy& best_copy(const std::vector<Copy>& versions) {
  return *std::max_element(versions.begin(), versions.end(), [](const Copy& a, const Copy& b) {
    if (a.current != b.current) return !a.current;
    return a.sources.size() < b.sources.size();
  });
}

std::string sources_text(const Copy& copy) {
  std::string text;
  for (std::size_t i = 0; i < copy.sources.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == copy.sources.size() ? " and " : ", ") + copy.sources[i];
  }
  return text;
}

Status read_data(FileSystem& fs, const FileDecl& decl, DataView& view,
                 std::vector<std::string>& notes) {
  const std::string name(decl.name);
  Status opened = view.file.open(fs, name);
  if (opened.code() == error::kFileOpenedReadOnly) {
    return Status(error::kAccessDenied, opened.detail());
  }
  if (opened.code() == error::kFileNotFound) {
    notes.push_back("missing; its records come from the key files");
    return {};
  }
  if (opened.code() == error::kInvalidDataFile) {
    // A damaged header: the slots are read as this declaration's, each checked by its own CRC,
    // and the key files give the rest. A file that is not ours at all is left alone.
    if (Status s = view.file.open_slots_only(fs, name)) {
      if (s.code() != error::kInvalidDataFile) return s;
      return Status(error::kInvalidDataFile,
                    name +
                        ": not a data file of this program, so repair leaves it alone (move "
                        "it away to make it anew from the key files)");
    }
    notes.push_back("its header is damaged; its records were read without it");
  } else if (opened) {
    return opened;
  }
  view.present = true;
  view.state = view.file.state();
  view.slot_count = view.file.slot_count();
  return view.file.scan([&](std::int32_t number, SlotState state, const char*) {
    if (state == SlotState::kDamaged) view.damaged.push_back(number);
    return Status();
  });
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
    return pending_.size() >= kReadChunk ? flush() : Status();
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

// Takes the set's lock for writing. A damaged journal does not stop a repair: the commit it
// recorded is given up, and its temporaries go as leftovers; whatever it had renamed already
// is read like any other file.
Status lock_for_repair(FileSystem& fs, const FileDecl& decl, SetLock& lock, RepairReport& report) {
  Status locked = lock.acquire(fs, decl, SetAccess::kWrite);
  if (locked.code() == error::kInvalidDataFile) {
    fs.remove(journal_file_name(decl));
    report.notes.push_back(journal_file_name(decl) +
                           ": damaged; the commit it recorded was given up");
    locked = lock.acquire(fs, decl, SetAccess::kWrite);
  }
  if (locked.ok() && !lock.writable()) {
    return Status(error::kAccessDenied,
                  "the directory of " + std::string(decl.name) + " may only be read");
  }
  return locked;
}

// Chooses, for each slot the data file cannot give, the copy to restore, and reports it.
class Restorer {
 public:
  Restorer(Copies& copies, const DataView& data, RepairReport& report)
      : copies_(copies), data_(data), report_(report) {}

  // The record for slot n, or null when no copy holds it; failure() tells of a read that failed.
  const char* record(std::int32_t n) {
    if (Status e = copies_.versions_of(n, versions_)) failure_ = e;
    if (versions_.empty()) {
      (n <= data_.slot_count ? report_.lost : report_.unknown).push_back(n);
      return nullptr;
    }
    const Copy& copy = best_copy(versions_);
    if (report_.restored_lines.size() < kRestoredNamed) {
      std::string line = "record " + std::to_string(n) + " restored from " + sources_text(copy);
      if (versions_.size() > 1) line += " (the key files held other versions too)";
      report_.restored_lines.push_back(line);
    }
    ++report_.restored;
    return copy.record.data();
  }
  const Status& failure() const { return failure_; }

 private:
  Copies& copies_;
  const DataView& data_;
  RepairReport& report_;
  std::vector<Copy> versions_;
  Status failure_;
};

// Writes the repaired data file and its keys as temporaries and puts them in place: every slot
// as the data file has it, damaged and missing ones from the copies, deleted where no copy holds
// a record, so that record numbers stay as they were.
Status write_repaired_set(FileSystem& fs, const FileDecl& decl, DataView& data, Restorer& restorer,
                          std::int32_t highest, const Options& options, RepairReport& report,
                          Temporaries& temporaries) {
  KeySetBuilder keys(fs, decl, options.sort_memory / 2, unique_scratch_suffix());
  const std::uint64_t stamp = new_stamp();
  const std::uint32_t session = next_session(latest_session(fs, decl));
  std::unique_ptr<File> file;
  if (Status e = temporaries.create(std::string(decl.name), file)) return e;
  RepairedSet set(decl, *file, keys);
  if (Status e = set.header({stamp, false, highest, session})) return e;
  if (data.present) {
    Status e = data.file.scan([&](std::int32_t n, SlotState state, const char* record) {
      if (state == SlotState::kDamaged) record = restorer.record(n);
      return restorer.failure() ? restorer.failure() : set.slot(n, record);
    });
    if (e) return e;
  }
  for (std::int32_t n = data.slot_count + 1; n <= highest; ++n) {
    const char* record = restorer.record(n);
    if (restorer.failure()) return restorer.failure();
    if (Status e = set.slot(n, record)) return e;
  }
  if (Status e = set.finish()) return e;
  report.records = set.live();
  file.reset();
  if (Status e =
          write_key_temporaries(decl, keys, options.page_size, stamp, session, temporaries)) {
    return e;
  }
  return temporaries.commit();
}

}  // namespace

Status repair_file_set(FileSystem& fs, const FileDecl& decl, RepairReport& report,
                       Options options) {
  report = {};
  SetLock lock;
  if (Status e = lock_for_repair(fs, decl, lock, report)) return e;

  DataView data(decl);
  if (Status e = read_data(fs, decl, data, report.notes)) return e;
  if (data.present && data.state.slots > data.slot_count) {
    report.notes.push_back(cut_short_text(data.slot_count, "its header says", data.state.slots));
  }
  // Half of the memory holds the copies, half the new keys' sorts.
  Copies copies(fs, decl, options.sort_memory / 2);
  for (int k = 0; k < static_cast<int>(decl.keys.size()); ++k) {
    if (Status e = collect_key_copies(fs, decl, k, data, copies, report.notes)) return e;
  }
  if (Status e = copies.finish()) return e;
  if (!data.present && copies.empty()) {
    return Status(error::kFileNotFound,
                  "no copy of any record of " + std::string(decl.name) + " was found");
  }
  const std::int32_t highest =
      std::max({data.slot_count, data.state.slots, copies.highest(), std::int32_t{0}});

  Restorer restorer(copies, data, report);
  Temporaries temporaries(fs, decl);
  return write_repaired_set(fs, decl, data, restorer, highest, options, report, temporaries);
}

}  // namespace talveron::data
