// KeyedFile: OPEN, CREATE, BUILD, close and check.

#include <algorithm>
#include <cerrno>
#include <string>

#include "data/keyed_file_impl.h"
#include "data/keys/key_build.h"
#include "data/layout_signature.h"
#include "data/set/file_set.h"

namespace talveron::data {

namespace {

// check names this many damaged records one by one, then counts the rest.
constexpr std::size_t kDamageLines = 20;

// Why key files of a later session than a clean data file are not rebuilt from it.
std::string later_keys_text(std::string_view data_name, std::uint32_t data_session,
                            const std::vector<std::string>& key_names, std::uint32_t key_session) {
  const std::string data(data_name);
  const std::string keys = describe_names(key_names);
  if (key_session == data_session) {
    return keys + " and " + data + " were written by two sessions numbered " +
           std::to_string(data_session) + ": the key files were made for other records (is " +
           data + " a copy from another directory?), so they were not rebuilt from it";
  }
  return keys + (key_names.size() == 1 ? " was" : " were") + " written by session " +
         std::to_string(key_session) + ", after " + data + " (session " +
         std::to_string(data_session) + "): they hold changes that " + data +
         " lacks (was an older copy of it put back?), so they were not rebuilt from it";
}

// A failure as a problem that check reports: what it concerns, or else its text.
std::string what_failed(const Status& status) {
  return status.detail().empty() ? std::string(status.text()) : status.detail();
}

// A key file that holds records of a data file that is missing is the last copy of them: CREATE,
// which writes empty key files, would throw them away. kInvalidDataFile naming it, then.
Status refuse_to_create_over_records(FileSystem& fs, const FileDecl& decl) {
  if (fs.open(std::string(decl.name), OpenMode::kReadOnly).status.system_error() != ENOENT) {
    return {};  // CREATE over a data file makes it anew, as asked
  }
  for (int k = 0; k < static_cast<int>(decl.keys.size()); ++k) {
    const std::string name = key_file_name(decl, k);
    auto opened = fs.open(name, OpenMode::kReadOnly);
    if (!opened.ok()) continue;
    std::uint8_t head[kKeyHeaderSize];
    auto got = opened.value->read_at(0, head);
    KeyFileHeader h;
    if (!got.ok() || !decode_key_header(head, got.value, h) ||
        h.signature != key_signature(decl, k) || h.meta.entry_count == 0) {
      continue;
    }
    const std::string data(decl.name);
    return Status(error::kInvalidDataFile, data + " is missing, but " + name + " holds " +
                                               std::to_string(h.meta.entry_count) +
                                               (h.meta.entry_count == 1 ? " record" : " records") +
                                               " of it: an empty " + data +
                                               " would throw them away");
  }
  return {};
}

}  // namespace

// Takes the set's lock, opens the data file, then every key file. kKeyFileMustBeRebuilt and
// kInvalidKeyFile leave the file open with its keys unusable until BUILD; any other failure
// leaves it closed and the lock released. kFileOpenedReadOnly leaves it open for reading.
Status KeyedFile::Impl::open_files(SetAccess access) {
  if (Status e = lock.acquire(fs, decl, access)) return e;
  const bool for_reading = access == SetAccess::kRead || !lock.writable();
  Status opened;
  try {
    opened = data.open(fs, std::string(decl.name), for_reading);
  } catch (const LayoutMismatch&) {
    lock.release();  // the program ends, but a tool may go on to the other set
    throw;
  }
  if (opened.ok() && for_reading && access == SetAccess::kWrite) {
    opened =
        named(error::kFileOpenedReadOnly, "may only be read: its directory may not be written");
  }
  if (opened.failed() && opened.code() != error::kFileOpenedReadOnly) {
    data.close();
    lock.release();
    return opened;
  }
  // The lock is on a descriptor of its own: this one must be open on the same file.
  if (Status e = lock.confirm_data_file(data.file(), decl)) {
    data.close();
    lock.release();
    return e;
  }
  // Slots are never given up, so a file that holds fewer than its header says was cut short.
  const DataState& state = data.state();
  if (state.slots > data.slot_count()) {
    Status cut(error::kInvalidDataFile,
               std::string(decl.name) + ": " +
                   cut_short_text(data.slot_count(), "its header says", state.slots));
    data.close();
    lock.release();
    return cut;
  }
  if (data.unsound_tail() > 0) {
    Status tail(error::kInvalidDataFile,
                std::string(decl.name) + ": " +
                    unsound_tail_text(data.slot_count() - data.unsound_tail(), data.unsound_tail(),
                                      slot_size_for(decl.record_length)));
    data.close();
    lock.release();
    return tail;
  }
  open = true;
  reset_position();
  deleted.reset();
  in_doubt.reset();
  session_dirty = false;
  lost_write = false;
  // Records beyond the count of a clean header came after its keys were made current.
  bool grown = !state.dirty && state.slots >= 0 && state.slots < data.slot_count();
  Status keys_opened = open_keys(grown);
  if (keys_opened.ok()) return opened;
  if (keys_opened.code() != error::kKeyFileMustBeRebuilt &&
      keys_opened.code() != error::kInvalidKeyFile) {
    drop_keys();
    data.close();
    open = false;
    lock.release();
  }
  return keys_opened;
}

// Success when every key file is present, sound and current; else kInvalidDataFile (key files
// of a later session than the clean data file: they are another version of the records, which
// BUILD would throw away), kInvalidKeyFile (one is unusable), kKeyFileMustBeRebuilt (one is
// missing or stale), in this order, naming the files. After a crash (the data file marked
// dirty) the key files are not even looked at: they may hold anything, and BUILD replaces them.
Status KeyedFile::Impl::open_keys(bool stale) {
  drop_keys();
  keys.resize(decl.keys.size());
  const std::string data_name(decl.name);
  const DataState& state = data.state();
  std::vector<std::string> later;  // key files written after the data file
  std::uint32_t later_session = 0;
  Status unusable;
  Status out_of_date;
  if (data.state().dirty) {
    out_of_date = Status(error::kKeyFileMustBeRebuilt,
                         data_name +
                             " was not closed after its last change: its key files "
                             "must be rebuilt from the records");
  } else if (stale) {
    out_of_date =
        Status(error::kKeyFileMustBeRebuilt, data_name + " holds records that its key files lack");
  }
  for (int k = 0; k < static_cast<int>(keys.size()); ++k) {
    Key& key = keys[k];
    std::string name = key_file_name(decl, k);
    auto opened = fs.open(name, data.read_only() ? OpenMode::kReadOnly : OpenMode::kReadWrite);
    if (opened.status.code() == error::kAccessDenied) return opened.status;
    if (opened.status.system_error() == ENOENT) {
      if (!out_of_date) out_of_date = Status(error::kKeyFileMustBeRebuilt, name + " is missing");
      continue;
    }
    if (!opened.ok()) return opened.status;
    key.file = std::move(opened.value);
    if (data.state().dirty) continue;

    std::uint8_t head[kKeyHeaderSize];
    auto got = key.file->read_at(0, head);
    if (!got.ok()) return got.status;
    auto size = key.file->size();
    if (!size.ok()) return size.status;
    KeyFileHeader& h = key.header;
    const char* why = nullptr;
    if (!decode_key_header(head, got.value, h)) {
      why = "its header is damaged, or it is not a key file";
    } else if (h.signature != key_signature(decl, k) || h.key_length != key_length(decl, k) ||
               h.record_length != decl.record_length || h.unique != decl.keys[k].unique) {
      why = "it is a key file of another layout";
    } else if (size.value <
               key_pages_offset(h.page_size) + std::uint64_t(h.meta.page_count) * h.page_size) {
      why = "it is shorter than its header says";
    }
    if (why != nullptr) {
      if (!unusable) unusable = Status(error::kInvalidKeyFile, name + ": " + why);
      continue;
    }
    // A clean data file beside key files of another stamp is no crash's doing (a crash leaves
    // it dirty): they are files of two sessions. Only when the key files are the older ones
    // (or either session is not known, in files of an earlier version) is BUILD the way.
    if (h.stamp != state.stamp && state.session != 0 && h.session >= state.session) {
      later.push_back(name);
      later_session = std::max(later_session, h.session);
      continue;
    }
    if (h.stamp != state.stamp) {
      if (!out_of_date) {
        name += " was made for another " + data_name;
        out_of_date = Status(error::kKeyFileMustBeRebuilt, name);
      }
      continue;
    }
    PageFormat format = page_format(h.page_size, key_size(k), entry_size(k));
    const int changed_pages = static_cast<int>(std::min<std::size_t>(
        options.changed_key_memory / static_cast<std::size_t>(h.page_size), INT32_MAX));
    key.tree = std::make_unique<KeyTree>(*key.file, name, format, h.meta, options.cache_pages,
                                         changed_pages);
  }
  if (!later.empty()) {
    drop_keys();
    return Status(error::kInvalidDataFile,
                  later_keys_text(decl.name, state.session, later, later_session));
  }
  if (unusable || out_of_date) {
    drop_keys();
    keys_unusable = unusable ? unusable : out_of_date;
    return keys_unusable;
  }
  keys_usable = true;
  keys_unusable = {};
  return {};
}

void KeyedFile::Impl::drop_keys() {
  keys.clear();
  keys_usable = false;
  keys_unusable = keys_must_be_rebuilt();
  spot = {};
}

// The number of a session that starts now: after the data file's and every key file's.
std::uint32_t KeyedFile::Impl::new_session() const {
  std::uint32_t latest = data.state().session;
  for (const Key& key : keys) latest = std::max(latest, key.header.session);
  return next_session(latest);
}

// Marks the data file dirty, once per session, before its first change.
Status KeyedFile::Impl::begin_change() {
  if (session_dirty) return {};
  if (Status e = data.write_state(new_stamp(), new_session(), true)) {
    lost_write = true;
    return e;
  }
  session_dirty = true;
  return {};
}

// The data file and its key files, all empty, put in place in one step under the set's lock;
// not over key files that hold records.
Status KeyedFile::Impl::create_files() {
  if (Status e = lock.acquire(fs, decl, SetAccess::kCreate)) return e;
  if (!lock.writable()) {
    lock.release();
    return named(error::kAccessDenied, "cannot be created: its directory may not be written");
  }
  Status created = [&]() -> Status {
    if (Status e = refuse_to_create_over_records(fs, decl)) return e;
    const std::uint64_t stamp = new_stamp();
    const std::uint32_t session = next_session(latest_session(fs, decl));
    Temporaries temporaries(fs, decl);
    KeySetBuilder none(fs, decl, 0, unique_scratch_suffix());
    if (Status e =
            write_key_temporaries(decl, none, options.page_size, stamp, session, temporaries)) {
      return e;
    }
    std::unique_ptr<File> file;
    if (Status e = temporaries.create(std::string(decl.name), file)) return e;
    std::vector<std::uint8_t> header = encode_data_header(decl, {stamp, false, 0, session});
    Status s = file->write_at(0, header);
    if (s.ok()) s = file->sync();
    if (!s.ok()) return s;
    file.reset();
    if (Status e = temporaries.commit()) return e;
    return lock.lock_new_data_file(fs, decl);
  }();
  if (created) {
    lock.release();
    return created;
  }
  return open_files(SetAccess::kWrite);
}

// kInvalidDataFile for damaged slots, naming them: BUILD would leave their records out of every
// key.
Status KeyedFile::Impl::refuse_damage(const std::vector<std::int32_t>& damaged) {
  return Status(error::kInvalidDataFile,
                std::string(decl.name) + ": " + describe_numbers(damaged) +
                    (damaged.size() == 1 ? " is damaged" : " are damaged"));
}

// BUILD: reads every slot, writes every key file beside the old one and puts them all in place
// in one step (file_set.h); the data file itself is not changed, but for its state, which
// becomes clean with the keys' stamp. Every record must be readable: a damaged slot stops BUILD
// before anything is written. A failure leaves the old key files as they were.
Status KeyedFile::Impl::build_keys() {
  if (!open) {
    Status opened = open_files(SetAccess::kWrite);
    if (opened.failed() && opened.code() != error::kKeyFileMustBeRebuilt &&
        opened.code() != error::kInvalidKeyFile && opened.code() != error::kFileOpenedReadOnly) {
      return opened;
    }
  }
  if (data.read_only()) return named(error::kAccessDenied, "may only be read");
  if (Status e = restore_slot()) return e;  // the records are read from the slots
  KeySetBuilder new_keys(fs, decl, options.sort_memory, unique_scratch_suffix());
  std::vector<std::int32_t> deleted_numbers, damaged;  // deleted: only where ADD reuses them
  if (Status e = data.scan([&](std::int32_t number, SlotState state, const char* record) {
        if (state == SlotState::kLive)
          return damaged.empty() ? new_keys.add(record, number) : Status();
        if (state == SlotState::kDamaged) damaged.push_back(number);
        if (state == SlotState::kDeleted && decl.reuse_deleted) deleted_numbers.push_back(number);
        return Status();
      })) {
    return e;
  }
  if (!damaged.empty()) return refuse_damage(damaged);
  // Key files made for a clean data file's stamp are as good as the old ones, so the old and
  // the new may stand side by side at any moment. A dirty file's keys get a new stamp: they
  // become current only with the state written after them.
  const bool dirty = data.state().dirty;
  const std::uint64_t stamp = dirty ? new_stamp() : data.state().stamp;
  const std::uint32_t session =
      dirty ? next_session(latest_session(fs, decl)) : data.state().session;
  drop_keys();
  {
    Temporaries temporaries(fs, decl);
    if (Status e =
            write_key_temporaries(decl, new_keys, options.page_size, stamp, session, temporaries)) {
      return e;
    }
    if (Status e = temporaries.commit()) return e;
  }
  if (dirty || data.state().slots != data.slot_count()) {
    if (Status e = data.write_state(stamp, session, false)) {
      lost_write = true;
      return e;
    }
  }
  session_dirty = false;
  lost_write = false;
  if (Status e = open_keys(false)) return e;
  if (decl.reuse_deleted) deleted.emplace(deleted_numbers.begin(), deleted_numbers.end());
  return {};
}

// Writes the key files back and marks everything current, unless a write of this session
// failed: then the data file stays dirty and the next OPEN asks for BUILD. Releases the lock.
Status KeyedFile::Impl::close_files() {
  Status closed = restore_slot();  // when it cannot, the write stays lost
  for (Key& key : keys) {
    if (key.tree && key.tree->cache().write_error().failed()) lost_write = true;
  }
  if (session_dirty && keys_usable && !lost_write) {
    const std::uint64_t stamp = data.state().stamp;
    const std::uint32_t session = data.state().session;
    for (Key& key : keys) {
      if (Status e = key.tree->flush()) {
        closed = e;
        break;
      }
      key.header.stamp = stamp;
      key.header.session = session;
      key.header.meta = key.tree->meta();
      std::vector<std::uint8_t> head = encode_key_header(key.header);
      Status s = key.file->write_at(0, head);
      if (s.ok()) s = key.file->sync();
      if (!s.ok()) {
        closed = s;
        break;
      }
    }
    if (closed.ok()) closed = data.write_state(stamp, session, false);
  }
  drop_keys();
  data.close();
  lock.release();
  open = false;
  reset_position();
  deleted.reset();
  in_doubt.reset();
  session_dirty = false;
  lost_write = false;
  return closed;
}

void KeyedFile::Impl::check(CheckReport& report) {
  auto& problems = report.problems;
  if (!open) {
    problems.push_back("the file is not open");
    return;
  }
  for (const std::string& name : find_leftovers(fs, decl)) {
    if (is_reader_scratch(name)) continue;  // perhaps another check's, running now
    report.notes.push_back(name +
                           ": left behind by an import, rebuild or repair that did not end (the "
                           "next one removes it, or remove it by hand)");
  }
  KeySetBuilder expected(fs, decl, options.sort_memory, unique_scratch_suffix(true));
  std::int64_t live = 0;
  if (Status e = data.scan([&](std::int32_t number, SlotState state, const char* record) {
        if (state == SlotState::kDamaged) report.damaged.push_back(number);
        if (state != SlotState::kLive) return Status();
        ++live;
        // Without usable keys there is nothing to compare the entries with.
        return keys_usable ? expected.add(record, number) : Status();
      })) {
    problems.push_back(what_failed(e));
    return;
  }
  for (std::size_t i = 0; i < report.damaged.size(); ++i) {
    if (i == kDamageLines && report.damaged.size() > kDamageLines + 1) {
      problems.push_back("and " + std::to_string(report.damaged.size() - i) +
                         " more damaged records");
      break;
    }
    problems.push_back("record " + std::to_string(report.damaged[i]) + " is damaged");
  }
  report.live_records = live;
  if (!keys_usable) {
    report.keys_unusable =
        keys_unusable.detail().empty() ? "the key files must be rebuilt" : keys_unusable.detail();
    return;
  }
  std::int32_t highest_in_keys = 0;
  for (int k = 0; k < static_cast<int>(keys.size()); ++k) {
    std::string name = key_file_name(decl, k);
    std::vector<std::string> tree_problems;
    KeyComparison found;
    const std::size_t problems_before = problems.size();
    Status e = expected.compare_key(k, *keys[k].tree, tree_problems, found);
    highest_in_keys = std::max(highest_in_keys, found.highest_number);
    if (found.equal_key_values) {
      problems.push_back(name + ": two records share a value of this unique key");
    }
    if (found.first_difference != 0) {
      problems.push_back(name + ": entry " + std::to_string(found.first_difference) +
                         " does not match the records");
    }
    for (const std::string& p : tree_problems)
      problems.push_back(std::string(name).append(": ") + p);
    if (e) {
      problems.push_back(name + ": " + what_failed(e));
    } else if (found.first_difference == 0 && found.tree_entries != found.record_entries) {
      problems.push_back(name + ": holds " + std::to_string(found.tree_entries) +
                         " entries, the records make " + std::to_string(found.record_entries));
    }
    if (problems.size() > problems_before) report.keys_differ = true;
  }
  if (highest_in_keys > data.slot_count()) {
    report.records_missing = true;
    problems.push_back(
        cut_short_text(data.slot_count(), "its keys hold records up to", highest_in_keys));
  }
}

}  // namespace talveron::data
