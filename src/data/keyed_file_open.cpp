// KeyedFile: OPEN, CREATE, BUILD, close and check.

#include <cerrno>

#include "data/file_set.h"
#include "data/key_build.h"
#include "data/keyed_file_impl.h"
#include "data/layout_signature.h"

namespace talveron::data {

namespace {

bool is_refusal(int errno_value) {
  return errno_value == EACCES || errno_value == EPERM || errno_value == EROFS;
}

}  // namespace

// Opens the data file, then every key file. 46 and 38 leave the file open with its keys
// unusable until BUILD; any other failure leaves it closed.
int KeyedFile::Impl::open_files() {
  int code = data.open(fs, std::string(decl.name));
  if (code != error::kNone && code != error::kFileOpenedReadOnly) return code;
  open = true;
  reset_position();
  deleted.reset();
  session_dirty = false;
  lost_write = false;
  int key_code = open_keys();
  if (key_code == error::kNone) return data.read_only() ? error::kFileOpenedReadOnly : code;
  if (key_code != error::kKeyFileMustBeRebuilt && key_code != error::kInvalidKeyFile) {
    drop_keys();
    data.close();
    open = false;
  }
  return key_code;
}

// 0 when every key file is present, sound and current; else 38 (one is unusable) before 46
// (one is missing or stale). After a crash (the data file marked dirty) the key files are not
// even looked at: they may hold anything, and BUILD replaces them.
int KeyedFile::Impl::open_keys() {
  drop_keys();
  keys.resize(decl.keys.size());
  bool stale = data.state().dirty;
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
int KeyedFile::Impl::begin_change() {
  if (session_dirty) return error::kNone;
  if (int e = data.write_state({new_stamp(), true})) {
    lost_write = true;
    return error_from_errno(e);
  }
  session_dirty = true;
  return error::kNone;
}

int KeyedFile::Impl::create_files() {
  std::uint64_t stamp = new_stamp();
  Temporaries temporaries(fs);
  KeySetBuilder none(fs, decl, options.sort_memory);
  // Keys first, so that the data file, renamed last, never stands beside key files that are
  // not its own.
  if (int e = write_key_temporaries(fs, decl, none, options.page_size, stamp, temporaries)) {
    return e;
  }
  std::string name(decl.name);
  std::unique_ptr<File> file;
  if (int e = create_temporary(fs, name, file)) return e;
  temporaries.add(name);
  std::vector<std::uint8_t> header = encode_data_header(decl, {stamp, false});
  IoStatus s = file->write_at(0, header);
  if (s.ok()) s = file->sync();
  if (!s.ok()) return error_from_errno(s.error);
  file.reset();
  if (int e = temporaries.put_in_place()) return e;
  return open_files();
}

// BUILD: marks the data file dirty, reads every slot, writes every key file beside the old
// one, renames them into place and marks the data file clean. A failure leaves the old key
// files, removes the temporaries and leaves the data file dirty, so OPEN says 46 again.
int KeyedFile::Impl::build_keys() {
  if (!open) {
    int code = open_files();
    if (code != error::kNone && code != error::kKeyFileMustBeRebuilt &&
        code != error::kInvalidKeyFile && code != error::kFileOpenedReadOnly) {
      return code;
    }
  }
  if (data.read_only()) return error::kAccessDenied;
  drop_keys();
  if (int e = begin_change()) return e;
  KeySetBuilder new_keys(fs, decl, options.sort_memory);
  std::vector<std::int32_t> deleted_numbers;  // kept only where ADD reuses them
  bool damaged_tail = false;
  if (int e = data.scan([&](std::int32_t number, SlotState state, const char* record) {
        if (state == SlotState::kLive) return new_keys.add(record, number);
        if (state == SlotState::kDamaged) damaged_tail = true;
        if (state == SlotState::kDeleted && decl.reuse_deleted) deleted_numbers.push_back(number);
        return error::kNone;
      })) {
    return e;
  }
  if (damaged_tail) {
    // The last slot of an append that a crash cut short; its ADD never reported success.
    if (int e = data.clear_slot(data.slot_count())) {
      lost_write = true;
      return error_from_errno(e);
    }
  }
  Temporaries temporaries(fs);
  std::uint64_t stamp = data.state().stamp;
  if (int e = write_key_temporaries(fs, decl, new_keys, options.page_size, stamp, temporaries)) {
    return e;
  }
  if (int e = temporaries.put_in_place()) return e;
  if (int e = data.write_state({stamp, false})) {
    lost_write = true;
    return error_from_errno(e);
  }
  session_dirty = false;
  lost_write = false;
  if (int e = open_keys()) return e;
  if (decl.reuse_deleted) deleted.emplace(deleted_numbers.begin(), deleted_numbers.end());
  return error::kNone;
}

// Writes the key files back and marks everything current, unless a write of this session
// failed: then the data file stays dirty and the next OPEN asks for BUILD.
int KeyedFile::Impl::close_files() {
  int code = error::kNone;
  for (Key& key : keys) {
    if (key.tree && key.tree->cache().write_error() != 0) lost_write = true;
  }
  if (session_dirty && keys_usable && !lost_write) {
    std::uint64_t stamp = data.state().stamp;
    for (Key& key : keys) {
      if (int e = key.tree->flush()) {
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
      if (int e = data.write_state({stamp, false})) code = error_from_errno(e);
    }
  }
  drop_keys();
  data.close();
  open = false;
  reset_position();
  deleted.reset();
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
  KeySetBuilder expected(fs, decl, options.sort_memory);
  std::int64_t live = 0;
  bool damaged_tail = false;
  if (int e = data.scan([&](std::int32_t number, SlotState state, const char* record) {
        if (state == SlotState::kDamaged) damaged_tail = true;
        if (state != SlotState::kLive) return error::kNone;
        ++live;
        // Without usable keys there is nothing to compare the entries with.
        return keys_usable ? expected.add(record, number) : error::kNone;
      })) {
    problems.push_back(std::string(decl.name) + ": " + std::string(error_text(e)));
    return;
  }
  if (damaged_tail) problems.push_back(std::string(decl.name) + ": the last slot is damaged");
  report.live_records = live;
  if (!keys_usable) {
    problems.push_back(std::string(decl.name) + ": the key files must be rebuilt");
    return;
  }
  for (int k = 0; k < static_cast<int>(keys.size()); ++k) {
    std::string name = key_file_name(decl, k);
    std::vector<std::string> tree_problems;
    KeyComparison found;
    int e = expected.compare_key(k, *keys[k].tree, tree_problems, found);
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
}

}  // namespace talveron::data
