// KeyedFile: the record buffer, the sequential position and the reads. The position follows
// the cursor states at the top of key_tree.cpp.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/byte_order.h"
#include "data/key_build.h"
#include "data/keyed_file_impl.h"

namespace talveron::data {

namespace {
// CACHE never holds more than this many pages of one key, whatever fraction is asked for.
constexpr int kMaxCachePages = 16384;

void step_number(std::uint8_t* key, int key_size, int delta) {
  std::uint8_t* number = key + key_size - 4;
  store_be32(number, load_be32(number) + static_cast<std::uint32_t>(delta));
}
}  // namespace

KeyedFile::Impl::Impl(const FileDecl& d, FileSystem& f, LastError& e, Options o)
    : decl(d),
      fs(f),
      last_error(e),
      options(o),
      buffer(d.record_length, ' '),
      record_scratch(d.record_length),
      data(d) {}

bool KeyedFile::Impl::fail(ErrorCode code) {
  last_error.set(code, detail.empty() ? fs.note() : detail);
  return false;
}

void KeyedFile::Impl::clear_error() {
  last_error.clear();
  fs.reset();
  detail.clear();
}

bool KeyedFile::Impl::start() {
  clear_error();
  return open || fail(error::kFileNotOpen);
}

bool KeyedFile::Impl::start_keys(int key) {
  if (!start()) return false;
  if (!keys_usable) return fail(error::kKeyFileMustBeRebuilt);
  return (key >= 0 && key < static_cast<int>(decl.keys.size())) ||
         fail(error::kRecordNotAvailable);
}

bool KeyedFile::Impl::start_ordered() {
  if (!start()) return false;
  if (!keys_usable) return fail(error::kKeyFileMustBeRebuilt);
  return order >= 0 || fail(error::kRecordNotAvailable);
}

// A slot that an earlier change left in doubt goes back first: a change made over it would
// be written to a file that does not hold what the keys say.
bool KeyedFile::Impl::start_change() {
  if (!start()) return false;
  if (data.read_only()) return fail(error::kAccessDenied);
  if (!keys_usable) return fail(error::kKeyFileMustBeRebuilt);
  if (ErrorCode e = restore_slot()) return fail(e);
  return true;
}

void KeyedFile::Impl::make_key(int key, const char* record, std::int32_t number,
                               std::uint8_t* out) const {
  fold_key_value(decl, key, record, out);
  store_be32(out + key_length(decl, key), static_cast<std::uint32_t>(number));
}

void KeyedFile::Impl::make_entry(int key, const char* record, std::int32_t number,
                                 std::uint8_t* out) const {
  make_key(key, record, number, out);
  std::memcpy(out + key_size(key), record, decl.record_length);
}

void KeyedFile::Impl::choose_order(int key) {
  order = key;
  std::size_t size = key_size(key);
  lo.assign(size, 0);
  hi.assign(size, 0xFF);
  at.assign(size, 0);
  scratch.assign(entry_size(key), 0);
  position = Position::kSeek;
  spot = {};
}

void KeyedFile::Impl::place_on_entry(const std::uint8_t* entry, const KeyTree::Spot& at_spot) {
  int size = static_cast<int>(at.size());
  std::memcpy(at.data(), entry, size);
  std::memcpy(lo.data(), entry, size);
  std::memcpy(hi.data(), entry, size);
  step_number(lo.data(), size, +1);
  step_number(hi.data(), size, -1);
  position = Position::kOnEntry;
  spot = at_spot;
}

void KeyedFile::Impl::place_on_record(const char* record, std::int32_t number) {
  if (order < 0) return;
  make_key(order, record, number, scratch.data());
  place_on_entry(scratch.data(), KeyTree::Spot{});
}

void KeyedFile::Impl::place_after_last() {
  std::fill(lo.begin(), lo.end(), 0xFF);
  std::fill(hi.begin(), hi.end(), 0xFF);
  position = Position::kSeek;
  spot = {};
}

void KeyedFile::Impl::place_before_first() {
  std::fill(lo.begin(), lo.end(), 0);
  std::fill(hi.begin(), hi.end(), 0);
  position = Position::kSeek;
  spot = {};
}

void KeyedFile::Impl::reset_position() {
  order = -1;
  position = Position::kNone;
  spot = {};
  current = 0;
}

// One NEXT (forward) or PREVIOUS; with read_record false, the move of SKIP. Returns a layer
// code; kRecordNotAvailable at the end, where the position passes beyond the last (first) entry.
ErrorCode KeyedFile::Impl::step(bool forward, bool read_record) {
  KeyTree& tree = *keys[order].tree;
  KeyTree::Spot moved = spot;
  bool found = false;
  ErrorCode e = forward ? tree.find_next(lo.data(), moved, scratch.data(), found)
                        : tree.find_prev(hi.data(), moved, scratch.data(), found);
  if (e != error::kNone) return e;
  // A failed read leaves the position where it was: the next read in the other direction
  // continues from the record read last.
  if (!found) return error::kRecordNotAvailable;
  if (read_record) {
    // The entry carries the record: no read of the data file.
    std::memcpy(buffer.data(), scratch.data() + key_size(order), buffer.size());
    current = static_cast<std::int32_t>(load_be32(scratch.data() + key_length(decl, order)));
  }
  place_on_entry(scratch.data(), moved);
  return error::kNone;
}

// ---- the public interface ----

KeyedFile::KeyedFile(const FileDecl& decl, FileSystem& fs, LastError& last_error, Options options)
    : impl_(std::make_unique<Impl>(decl, fs, last_error, options)) {}

KeyedFile::~KeyedFile() {
  if (impl_->open) impl_->close_files();
}

const FileDecl& KeyedFile::declaration() const { return impl_->decl; }
std::string_view KeyedFile::declared_name() const { return impl_->decl.name; }
bool KeyedFile::is_open() const { return impl_->open; }
bool KeyedFile::is_read_only() const { return impl_->open && impl_->data.read_only(); }

std::span<char> KeyedFile::record() { return impl_->buffer; }
std::span<const char> KeyedFile::record() const { return impl_->buffer; }

std::string_view KeyedFile::field(int field_index) const {
  const FieldDecl& f = impl_->decl.fields[field_index];
  return {impl_->buffer.data() + f.offset, std::size_t(f.width)};
}

std::span<char> KeyedFile::field_variable(int field_index) {
  const FieldDecl& f = impl_->decl.fields[field_index];
  return {impl_->buffer.data() + f.offset, std::size_t(f.width)};
}

void KeyedFile::set_field(int field_index, std::string_view text) {
  const FieldDecl& f = impl_->decl.fields[field_index];
  char* out = impl_->buffer.data() + f.offset;
  std::size_t n = std::min<std::size_t>(text.size(), f.width);
  std::memcpy(out, text.data(), n);
  std::memset(out + n, ' ', f.width - n);
}

namespace {
// 0x00 sorts below and 0xFF above every byte a field can hold, in key values too: folding
// changes only a-z.
char clearing_byte(int direction) {
  return direction > 0 ? static_cast<char>(0xFF) : direction < 0 ? '\0' : ' ';
}
}  // namespace

void KeyedFile::clear(int direction) {
  std::fill(impl_->buffer.begin(), impl_->buffer.end(), clearing_byte(direction));
}

void KeyedFile::clear_field(int field_index, int direction) {
  std::span<char> field = field_variable(field_index);
  std::fill(field.begin(), field.end(), clearing_byte(direction));
}

void KeyedFile::set(int key) {
  if (!impl_->start_keys(key)) return;
  impl_->choose_order(key);
}

void KeyedFile::set_at_value(int key) {
  if (!impl_->start_keys(key)) return;
  impl_->choose_order(key);
  int length = key_length(impl_->decl, key);
  fold_key_value(impl_->decl, key, impl_->buffer.data(), impl_->lo.data());
  std::memcpy(impl_->hi.data(), impl_->lo.data(), length);
  store_be32(impl_->lo.data() + length, 0);
  store_be32(impl_->hi.data() + length, 0xFFFFFFFFu);
}

void KeyedFile::set_at_value(int key, std::int32_t record_number) {
  if (!impl_->start_keys(key)) return;
  impl_->choose_order(key);
  impl_->make_key(key, impl_->buffer.data(), record_number, impl_->lo.data());
  impl_->hi = impl_->lo;
}

void KeyedFile::next() {
  if (!impl_->start_ordered()) return;
  if (ErrorCode e = impl_->step(true, true)) impl_->fail(e);
}

void KeyedFile::previous() {
  if (!impl_->start_ordered()) return;
  if (ErrorCode e = impl_->step(false, true)) impl_->fail(e);
}

// Stops quietly at either end: EOF and BOF tell where it stopped.
void KeyedFile::skip(int count) {
  if (!impl_->start_ordered()) return;
  for (int i = 0; i < std::abs(count); ++i) {
    ErrorCode e = impl_->step(count > 0, false);
    if (e == error::kRecordNotAvailable) {
      // SKIP moves past the end it meets, unlike a failed read: SKIP -1 after a NEXT that read
      // the first record leaves NEXT to read that record again.
      count > 0 ? impl_->place_after_last() : impl_->place_before_first();
      return;
    }
    if (e != error::kNone) {
      impl_->fail(e);
      return;
    }
  }
}

// EOF and BOF leave the last error alone: callers test the error of the NEXT before them.
// A lookahead that cannot read says "end", so that a reading loop stops.
bool KeyedFile::eof() const {
  Impl& m = *impl_;
  if (!m.open || !m.keys_usable || m.order < 0) return true;
  KeyTree::Spot probe = m.spot;
  bool found = false;
  ErrorCode e = m.keys[m.order].tree->find_next(m.lo.data(), probe, m.scratch.data(), found);
  return e != error::kNone || !found;
}

bool KeyedFile::bof() const {
  Impl& m = *impl_;
  if (!m.open || !m.keys_usable || m.order < 0) return true;
  KeyTree::Spot probe = m.spot;
  bool found = false;
  ErrorCode e = m.keys[m.order].tree->find_prev(m.hi.data(), probe, m.scratch.data(), found);
  return e != error::kNone || !found;
}

std::int32_t KeyedFile::pointer() const { return impl_->current; }

void KeyedFile::get(std::int32_t record_number) {
  Impl& m = *impl_;
  const bool ready = m.start();
  m.current = 0;  // until the record is read
  if (!ready) return;
  if (m.in_doubt && m.in_doubt->number == record_number) {
    // The slot may hold anything until it is put back; the record is what the keys show.
    if (m.in_doubt->was != Impl::SlotInDoubt::Was::kLive) {
      m.fail(error::kRecordNotFound);
      return;
    }
    std::memcpy(m.buffer.data(), m.in_doubt->record.data(), m.buffer.size());
    m.current = record_number;
    if (m.keys_usable) m.place_on_record(m.buffer.data(), record_number);
    return;
  }
  if (record_number < 1 || record_number > m.data.slot_count()) {
    m.fail(error::kRecordNotFound);
    return;
  }
  char* record = m.record_scratch.data();
  SlotState state;
  if (SysError e = m.data.read_slot(record_number, state, record)) {
    m.fail(error_from_errno(e));
    return;
  }
  if (state != SlotState::kLive) {
    m.fail(state == SlotState::kDamaged ? error::kInvalidDataFile : error::kRecordNotFound);
    return;
  }
  std::memcpy(m.buffer.data(), record, m.buffer.size());
  m.current = record_number;
  if (m.keys_usable) m.place_on_record(record, record_number);
}

void KeyedFile::get_by_key(int key) {
  Impl& m = *impl_;
  const bool ready = m.start_keys(key);
  m.current = 0;  // until the record is read
  if (!ready) return;
  int length = key_length(m.decl, key);
  std::vector<std::uint8_t> bound(m.key_size(key), 0), found_entry(m.entry_size(key));
  fold_key_value(m.decl, key, m.buffer.data(), bound.data());
  KeyTree::Spot probe;
  bool found = false;
  if (ErrorCode e = m.keys[key].tree->find_next(bound.data(), probe, found_entry.data(), found)) {
    m.fail(e);
    return;
  }
  if (!found || std::memcmp(bound.data(), found_entry.data(), length) != 0) {
    m.fail(error::kRecordNotFound);
    return;
  }
  const char* record = reinterpret_cast<const char*>(found_entry.data() + m.key_size(key));
  std::memcpy(m.buffer.data(), record, m.buffer.size());
  m.current = static_cast<std::int32_t>(load_be32(found_entry.data() + length));
  if (m.order == key) m.place_on_entry(found_entry.data(), probe);
  else m.place_on_record(record, m.current);
}

void KeyedFile::cache(int key, double fraction) {
  Impl& m = *impl_;
  if (!m.start_keys(key)) return;
  KeyTree& tree = *m.keys[key].tree;
  double wanted = std::ceil(std::clamp(fraction, 0.0, 1.0) * tree.meta().page_count);
  int pages = static_cast<int>(std::min<double>(wanted, kMaxCachePages));
  tree.cache().set_capacity(std::max(m.options.cache_pages, pages));
}

void KeyedFile::release_cache(int key) {
  Impl& m = *impl_;
  if (!m.start_keys(key)) return;
  m.keys[key].tree->cache().set_capacity(m.options.cache_pages);
}

std::int32_t KeyedFile::highest_record_number() const {
  return impl_->open ? impl_->data.slot_count() : 0;
}

void KeyedFile::open() { impl_->open_for(SetAccess::kWrite); }

void KeyedFile::open_for_reading() { impl_->open_for(SetAccess::kRead); }

void KeyedFile::Impl::open_for(SetAccess access) {
  clear_error();
  if (open) {
    fail(error::kFileAlreadyOpen);
    return;
  }
  if (ErrorCode e = open_files(access)) fail(e);
}

void KeyedFile::create() {
  Impl& m = *impl_;
  m.clear_error();
  if (!m.decl.create_permitted) {
    m.fail(error::kNoCreateAttribute);
    return;
  }
  if (m.open) {
    m.fail(error::kFileAlreadyOpen);
    return;
  }
  if (ErrorCode e = m.create_files()) m.fail(e);
}

void KeyedFile::build() {
  impl_->clear_error();
  if (ErrorCode e = impl_->build_keys()) impl_->fail(e);
}

void KeyedFile::restore() {
  impl_->clear_error();
  if (ErrorCode e = impl_->restore_slot()) impl_->fail(e);
}

void KeyedFile::close() {
  impl_->clear_error();
  if (!impl_->open) return;
  if (ErrorCode e = impl_->close_files()) impl_->fail(e);
}

CheckReport KeyedFile::check() {
  CheckReport report;
  impl_->check(report);
  return report;
}

void KeyedFile::add() {
  if (!impl_->start_change()) return;
  if (ErrorCode e = impl_->add()) impl_->fail(e);
}

void KeyedFile::put() {
  if (!impl_->start_change()) return;
  if (ErrorCode e = impl_->put()) impl_->fail(e);
}

void KeyedFile::delete_record() {
  if (!impl_->start_change()) return;
  if (ErrorCode e = impl_->remove_current()) impl_->fail(e);
}

std::string key_value(const FileDecl& decl, int key, std::span<const char> record) {
  std::string value(key_length(decl, key), ' ');
  fold_key_value(decl, key, record.data(), reinterpret_cast<std::uint8_t*>(value.data()));
  return value;
}

}  // namespace talveron::data
