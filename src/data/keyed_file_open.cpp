// KeyedFile: OPEN, CREATE, BUILD, close and check.

#include <cerrno>

#include "data/file_set.h"
#include "data/key_build.h"
#include "data/keyed_file_impl.h"
#include "data/layout_signature.h"

namespace talveron::data {

namespace {

bool is_refusal(SysError error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// check names this many damaged records one by one, then counts the rest.
constexpr std::size_t kDamageLines = 20;

}  // namespace

// Takes the set's lock, opens the data file, then every key file. kKeyFileMustBeRebuilt and
// kInvalidKeyFile leave the file open with its keys unusable until BUILD; any other failure
// leaves it closed and the lock released.
ErrorCode KeyedFile::Impl::open_files(SetAccess access) {
  if (ErrorCode e = lock.acquire(fs, decl, access)) {
    if (e == error::kInvalidDataFile) detail = damaged_journal_text(decl);
    return e;
  }
  const bool for_reading = access == SetAccess::kRead || !lock.writable();
  ErrorCode code = error::kNone;
  try {
    code = data.open(fs, std::string(decl.name), for_reading);
  } catch (const LayoutMismatch&) {
    lock.release();  // the program ends, but a tool may go on to the other set
    throw;
  }
  if (code == error::kNone && for_reading && access == SetAccess::kWrite) {
    code = error::kFileOpenedReadOnly;
  }
  if (code != error::kNone && code != error::kFileOpenedReadOnly) {
    data.close();
    lock.release();
    return code;
  }
  // Slots are never given up, so a file that holds fewer than its header says was cut short.
  const DataState& state = data.state();
  if (state.slots > data.slot_count()) {
    detail = cut_short_text(data.slot_count(), "its header says", state.slots);
    data.close();
    lock.release();
    return error::kInvalidDataFile;
  }
  open = true;
  reset_position();
  deleted.reset();
  in_doubt.reset();
  session_dirty = false;
  lost_write = false;
  // Records beyond the count of a clean header came after its keys were made current.
  bool grown = !state.dirty && state.slots >= 0 && state.slots < data.slot_count();
  ErrorCode key_code = open_keys(grown);
  if (key_code == error::kNone) return code;
  if (key_code != error::kKeyFileMustBeRebuilt && key_code != error::kInvalidKeyFile) {
    drop_keys();
    data.close();
    open = false;
    lock.release();
  }
  return key_code;
}

// kNone when every key file is present, sound and current; else kInvalidKeyFile (one is unusable)
// before kKeyFileMustBeRebuilt (one is missing or stale). After a crash (the data file marked
// dirty) the key files are not even looked at: they may hold anything, and BUILD replaces them.
ErrorCode KeyedFile::Impl::open_keys(bool stale) {
  drop_keys();
  keys.resize(decl.keys.size());
  stale = stale || data.state().dirty;
  bool unusable = false;
  for (int k = 0; k < static_cast<int>(keys.size()); ++k) {
    Key& key = keys[k];
    std::string name = key_file_name(decl, k);
    auto opened = fs.open(name, data.read_only() ? OpenMode::kReadOnly : OpenMode::kReadWrite);
    if (is_refusal(opened.error)) return error::kAccessDenied;
    if (opened.error == ENOENT) {
      stale = true;
      continue;
    }
    if (!opened.ok()) return error_from_errno(opened.error);
    key.file = std::move(opened.value);
    if (data.state().dirty) continue;

    std::uint8_t head[kKeyHeaderSize];
    auto got = key.file->read_at(0, head);
    if (!got.ok()) return error_from_errno(got.error);
    auto size = key.file->size();
    if (!size.ok()) return error_from_errno(size.error);
    KeyFileHeader& h = key.header;
    bool sound = decode_key_header(head, got.value, h) &&
                 h.signature == key_signature(decl, k) && h.key_length == key_length(decl, k) &&
                 h.record_length == decl.record_length && h.unique == decl.keys[k].unique &&
                 size.value >= key_pages_offset(h.page_size) +
                                   std::uint64_t(h.meta.page_count) * h.page_size;
    if (!sound) {
      unusable = true;
      continue;
    }
    if (h.stamp != data.state().stamp) {
      stale = true;
      continue;
    }
    PageFormat format = page_format(h.page_size, key_size(k), entry_size(k));
    key.tree = std::make_unique<KeyTree>(*key.file, format, h.meta, options.cache_pages);
  }
  if (unusable || stale) {
    drop_keys();
    return unusable ? error::kInvalidKeyFile : error::kKeyFileMustBeRebuilt;
  }
  keys_usable = true;
  return error::kNone;
}

void KeyedFile::Impl::drop_keys() {
  keys.clear();
  keys_usable = false;
  spot = {};
}

// Marks the data file dirty, once per session, before its first change.
ErrorCode KeyedFile::Impl::begin_change() {
  if (session_dirty) return error::kNone;
  if (SysError e = data.write_state(new_stamp(), true)) {
    lost_write = true;
    return error_from_errno(e);
  }
  session_dirty = true;
  return error::kNone;
}

// The data file and its key files, all empty, put in place in one step under the set's lock.
ErrorCode KeyedFile::Impl::create_files() {
  if (ErrorCode e = lock.acquire(fs, decl, SetAccess::kWrite)) return e;
  if (!lock.writable()) {
    lock.release();
    return error::kAccessDenied;
  }
  ErrorCode code = [&] {
    std::uint64_t stamp = new_stamp();
    Temporaries temporaries(fs, decl);
    KeySetBuilder none(fs, decl, 0, unique_scratch_suffix());
    if (ErrorCode e = write_key_temporaries(decl, none, options.page_size, stamp, temporaries)) {
      return e;
    }
    std::unique_ptr<File> file;
    if (ErrorCode e = temporaries.create(std::string(decl.name), file)) return e;
    std::vector<std::uint8_t> header = encode_data_header(decl, {stamp, false, 0});
    IoStatus s = file->write_at(0, header);
    if (s.ok()) s = file->sync();
    if (!s.ok()) return error_from_errno(s.error);
    file.reset();
    return temporaries.commit();
  }();
  if (code != error::kNone) {
    lock.release();
    return code;
  }
  return open_files(SetAccess::kWrite);
}

// kInvalidDataFile for damaged slots, naming them: BUILD would leave their records out of every
// key.
ErrorCode KeyedFile::Impl::refuse_damage(const std::vector<std::int32_t>& damaged) {
  detail = describe_numbers(damaged) + (damaged.size() == 1 ? " is damaged" : " are damaged");
  return error::kInvalidDataFile;
}

// BUILD: reads every slot, writes every key file beside the old one and puts them all in place
// in one step (file_set.h); the data file itself is not changed, but for its state, which
// becomes clean with the keys' stamp. Every record must be readable: a damaged slot stops BUILD
// before anything is written. A failure leaves the old key files as they were.
ErrorCode KeyedFile::Impl::build_keys() {
  if (!open) {
    ErrorCode code = open_files(SetAccess::kWrite);
    if (code != error::kNone && code != error::kKeyFileMustBeRebuilt &&
        code != error::kInvalidKeyFile && code != error::kFileOpenedReadOnly) {
      return code;
    }
  }
  if (data.read_only()) return error::kAccessDenied;
  if (ErrorCode e = restore_slot()) return e;  // the records are read from the slots
  KeySetBuilder new_keys(fs, decl, options.sort_memory, unique_scratch_suffix());
  std::vector<std::int32_t> deleted_numbers, damaged;  // deleted: only where ADD reuses them
  if (ErrorCode e = data.scan([&](std::int32_t number, SlotState state, const char* record) {
        if (state == SlotState::kLive)
          return damaged.empty() ? new_keys.add(record, number) : error::kNone;
        if (state == SlotState::kDamaged) damaged.push_back(number);
        if (state == SlotState::kDeleted && decl.reuse_deleted) deleted_numbers.push_back(number);
        return error::kNone;
      })) {
    return e;
  }
  if (!damaged.empty()) return refuse_damage(damaged);
  // Key files made for a clean data file's stamp are as good as the old ones, so the old and
  // the new may stand side by side at any moment. A dirty file's keys get a new stamp: they
  // become current only with the state written after them.
  const bool dirty = data.state().dirty;
  const std::uint64_t stamp = dirty ? new_stamp() : data.state().stamp;
  drop_keys();
  {
    Temporaries temporaries(fs, decl);
    if (ErrorCode e =
            write_key_temporaries(decl, new_keys, options.page_size, stamp, temporaries)) {
      return e;
    }
    if (ErrorCode e = temporaries.commit()) {
      if (temporaries.committed())
        detail = committed_but_not_in_place(fs.note());
      return e;
    }
  }
  if (dirty || data.state().slots != data.slot_count()) {
    if (SysError e = data.write_state(stamp, false)) {
      lost_write = true;
      return error_from_errno(e);
    }
  }
  session_dirty = false;
  lost_write = false;
  if (ErrorCode e = open_keys(false)) return e;
  if (decl.reuse_deleted) deleted.emplace(deleted_numbers.begin(), deleted_numbers.end());
  return error::kNone;
}

// Writes the key files back and marks everything current, unless a write of this session
// failed: then the data file stays dirty and the next OPEN asks for BUILD. Releases the lock.
ErrorCode KeyedFile::Impl::close_files() {
  ErrorCode code = restore_slot();  // when it cannot, the write stays lost
  for (Key& key : keys) {
    if (key.tree && key.tree->cache().write_error() != 0) lost_write = true;
  }
  if (session_dirty && keys_usable && !lost_write) {
    std::uint64_t stamp = data.state().stamp;
    for (Key& key : keys) {
      if (SysError e = key.tree->flush()) {
        code = error_from_errno(e);
        break;
      }
      key.header.stamp = stamp;
      key.header.meta = key.tree->meta();
      std::vector<std::uint8_t> head = encode_key_header(key.header);
      IoStatus s = key.file->write_at(0, head);
      if (s.ok()) s = key.file->sync();
      if (!s.ok()) {
        code = error_from_errno(s.error);
        break;
      }
    }
    if (code == error::kNone) {
      if (SysError e = data.write_state(stamp, false)) code = error_from_errno(e);
    }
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
  return code;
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
  if (ErrorCode e = data.scan([&](std::int32_t number, SlotState state, const char* record) {
        if (state == SlotState::kDamaged) report.damaged.push_back(number);
        if (state != SlotState::kLive) return error::kNone;
        ++live;
        // Without usable keys there is nothing to compare the entries with.
        return keys_usable ? expected.add(record, number) : error::kNone;
      })) {
    problems.push_back(std::string(error_text(e)));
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
    problems.push_back("the key files must be rebuilt");
    return;
  }
  std::int32_t highest_in_keys = 0;
  for (int k = 0; k < static_cast<int>(keys.size()); ++k) {
    std::string name = key_file_name(decl, k);
    std::vector<std::string> tree_problems;
    KeyComparison found;
    ErrorCode e = expected.compare_key(k, *keys[k].tree, tree_problems, found);
    highest_in_keys = std::max(highest_in_keys, found.highest_number);
    if (found.equal_key_values) {
      problems.push_back(name + ": two records share a value of this unique key");
    }
    if (found.first_difference != 0) {
      problems.push_back(name + ": entry " + std::to_string(found.first_difference) +
                         " does not match the records");
    }
    for (const std::string& p : tree_problems) problems.push_back(name + ": " + p);
    if (e != error::kNone) {
      problems.push_back(name + ": " + std::string(error_text(e)));
    } else if (found.first_difference == 0 && found.tree_entries != found.record_entries) {
      problems.push_back(name + ": holds " + std::to_string(found.tree_entries) +
                         " entries, the records make " + std::to_string(found.record_entries));
    }
  }
  if (highest_in_keys > data.slot_count()) {
    problems.push_back(cut_short_text(data.slot_count(), "its keys hold records up to", highest_in_keys));
  }
}

}  // namespace talveron::data
