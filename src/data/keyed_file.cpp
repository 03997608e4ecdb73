// KeyedFile: the record buffer, the sequential position and the reads. The position follows
// the cursor states at the top of key_tree.cpp.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "data/byte_order.h"
#include "data/keyed_file_impl.h"
#include "data/keys/key_build.h"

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
      data(d) {
  int longest = 0;
  for (int k = 0; k < static_cast<int>(d.keys.size()); ++k) {
    key_lengths.push_back(key_length(d, k));
    longest = std::max(longest, key_size(k));
  }
  for (auto* key : {&lo, &hi, &at, &bound}) key->assign(longest, 0);
}

bool KeyedFile::Impl::fail(Status status) {
  last_error.set(std::move(status));
  return false;
}

Status KeyedFile::Impl::finish(Status status) {
  last_error.set(status);
  return status;
}

Status KeyedFile::Impl::named(ErrorCode code, std::string_view what) const {
  return Status(code, std::string(decl.name) + " " + std::string(what));
}

Status KeyedFile::Impl::keys_must_be_rebuilt() const {
  return Status(error::kKeyFileMustBeRebuilt,
                "the key files of " + std::string(decl.name) + " must be rebuilt");
}

bool KeyedFile::Impl::start() {
  last_error.clear();
  return open || fail(named(error::kFileNotOpen, "is not open"));
}

bool KeyedFile::Impl::start_keys(int key) {
  if (!start()) return false;
  if (!keys_usable) return fail(keys_must_be_rebuilt());
  return (key >= 0 && key < static_cast<int>(decl.keys.size())) ||
         fail(named(error::kRecordNotAvailable, "has no key " + std::to_string(key)));
}

bool KeyedFile::Impl::start_ordered() {
  if (!start()) return false;
  if (!keys_usable) return fail(keys_must_be_rebuilt());
  return order >= 0 || fail(Status(error::kRecordNotAvailable));
}

// A slot that an earlier change left in doubt goes back first: a change made over it would
// be written to a file that does not hold what the keys say. Before either, the set must still
// be this writer's: with its lock file removed or replaced, another writer may have the set.
bool KeyedFile::Impl::start_change() {
  if (!start()) return false;
  if (data.read_only()) return fail(named(error::kAccessDenied, "may only be read"));
  if (Status s = lock.check_in_place(fs, decl)) return fail(std::move(s));
  if (!keys_usable) return fail(keys_must_be_rebuilt());
  if (Status s = restore_slot()) return fail(std::move(s));
  return true;
}

void KeyedFile::Impl::make_key(int key, const char* record, std::int32_t number,
                               std::uint8_t* out) const {
  fold_key_value(decl, key, record, out);
  store_be32(out + key_lengths[key], static_cast<std::uint32_t>(number));
}

void KeyedFile::Impl::make_entry(int key, const char* record, std::int32_t number,
                                 std::uint8_t* out) const {
  make_key(key, record, number, out);
  std::memcpy(out + key_size(key), record, decl.record_length);
}

void KeyedFile::Impl::choose_order(int key) {
  order = key;
  std::fill(lo.begin(), lo.end(), 0);
  std::fill(hi.begin(), hi.end(), 0xFF);
  position = Position::kSeek;
  spot = {};
}

const std::uint8_t* KeyedFile::Impl::bound_for(bool forward) {
  if (position != Position::kOnEntry) return forward ? lo.data() : hi.data();
  const int size = key_size(order);
  std::memcpy(bound.data(), at.data(), size);
  step_number(bound.data(), size, forward ? +1 : -1);
  return bound.data();
}

void KeyedFile::Impl::place_on_record(const char* record, std::int32_t number) {
  if (order < 0) return;
  make_key(order, record, number, at.data());
  position = Position::kOnEntry;
  spot = {};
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

// One NEXT (forward) or PREVIOUS; with read_record false, the move of SKIP.
// kRecordNotAvailable at the end, where the position passes beyond the last (first) entry.
Status KeyedFile::Impl::step(bool forward, bool read_record) {
  assert(keys_usable && order >= 0 && keys[order].tree);  // start_ordered() made sure
  if (const std::uint8_t* entry = neighbour_in_leaf(forward)) {
    read_record ? read_entry(entry) : place_on_entry(entry);
    return {};
  }
  KeyTree& tree = *keys[order].tree;
  KeyTree::Spot moved = spot;
  const std::uint8_t* from = bound_for(forward);
  Result<const std::uint8_t*> found =
      forward ? tree.find_next(from, moved) : tree.find_prev(from, moved);
  if (!found.ok()) return found.status;
  // A failed read leaves the position where it was: the next read in the other direction
  // continues from the record read last.
  if (found.value == nullptr) return Status(error::kRecordNotAvailable);
  read_record ? read_entry(found.value) : place_on_entry(found.value);
  spot = moved;
  return {};
}

Result<const std::uint8_t*> KeyedFile::Impl::first_with_value(int key, const char* record,
                                                              KeyTree::Spot& at_spot) {
  const int length = key_lengths[key];
  fold_key_value(decl, key, record, bound.data());
  store_be32(bound.data() + length, 0);
  at_spot = {};
  Result<const std::uint8_t*> found = keys[key].tree->find_next(bound.data(), at_spot);
  if (found.ok() && found.value != nullptr && std::memcmp(bound.data(), found.value, length) != 0) {
    found.value = nullptr;
  }
  return found;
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

Status KeyedFile::set(int key) {
  if (!impl_->start_keys(key)) return impl_->last_error.status();
  impl_->choose_order(key);
  return {};
}

Status KeyedFile::set_at_value(int key) {
  if (!impl_->start_keys(key)) return impl_->last_error.status();
  impl_->choose_order(key);
  int length = impl_->key_lengths[key];
  fold_key_value(impl_->decl, key, impl_->buffer.data(), impl_->lo.data());
  std::memcpy(impl_->hi.data(), impl_->lo.data(), length);
  store_be32(impl_->lo.data() + length, 0);
  store_be32(impl_->hi.data() + length, 0xFFFFFFFFu);
  return {};
}

Status KeyedFile::set_at_value(int key, std::int32_t record_number) {
  if (!impl_->start_keys(key)) return impl_->last_error.status();
  impl_->choose_order(key);
  impl_->make_key(key, impl_->buffer.data(), record_number, impl_->lo.data());
  std::memcpy(impl_->hi.data(), impl_->lo.data(), impl_->key_size(key));
  return {};
}

// A step to the neighbour in the same leaf, the common one, goes straight to it: on an entry,
// with the keys usable, the file is open and an order is chosen, as start_ordered() checks.
Status KeyedFile::Impl::step_once(bool forward) {
  if (const std::uint8_t* entry = neighbour_in_leaf(forward)) {
    last_error.clear();
    read_entry(entry);
    return {};
  }
  if (!start_ordered()) return last_error.status();
  return finish(step(forward, true));
}

Status KeyedFile::next() { return impl_->step_once(true); }

Status KeyedFile::previous() { return impl_->step_once(false); }

// Stops quietly at either end: EOF and BOF tell where it stopped.
Status KeyedFile::skip(int count) {
  if (!impl_->start_ordered()) return impl_->last_error.status();
  for (int i = 0; i < std::abs(count); ++i) {
    Status e = impl_->step(count > 0, false);
    if (e.code() == error::kRecordNotAvailable) {
      // SKIP moves past the end it meets, unlike a failed read: SKIP -1 after a NEXT that read
      // the first record leaves NEXT to read that record again.
      count > 0 ? impl_->place_after_last() : impl_->place_before_first();
      return {};
    }
    if (e) return impl_->finish(std::move(e));
  }
  return {};
}

// EOF and BOF leave the last error alone: callers test the error of the NEXT before them.
// A lookahead that cannot read says "end", so that a reading loop stops.
bool KeyedFile::eof() const {
  Impl& impl = *impl_;
  if (!impl.open || !impl.keys_usable || impl.order < 0) return true;
  KeyTree& tree = *impl.keys[impl.order].tree;
  if (impl.position == Impl::Position::kOnEntry && tree.has_neighbour_in_leaf(impl.spot, true)) {
    return false;
  }
  KeyTree::Spot probe = impl.spot;
  Result<const std::uint8_t*> found = tree.find_next(impl.bound_for(true), probe);
  return !found.ok() || found.value == nullptr;
}

bool KeyedFile::bof() const {
  Impl& impl = *impl_;
  if (!impl.open || !impl.keys_usable || impl.order < 0) return true;
  KeyTree& tree = *impl.keys[impl.order].tree;
  if (impl.position == Impl::Position::kOnEntry && tree.has_neighbour_in_leaf(impl.spot, false)) {
    return false;
  }
  KeyTree::Spot probe = impl.spot;
  Result<const std::uint8_t*> found = tree.find_prev(impl.bound_for(false), probe);
  return !found.ok() || found.value == nullptr;
}

std::int32_t KeyedFile::pointer() const { return impl_->current; }

Status KeyedFile::get(std::int32_t record_number) {
  Impl& impl = *impl_;
  const bool ready = impl.start();
  impl.current = 0;  // until the record is read
  if (!ready) return impl.last_error.status();
  if (impl.in_doubt && impl.in_doubt->number == record_number) {
    // The slot may hold anything until it is put back; the record is what the keys show.
    if (impl.in_doubt->was != Impl::SlotInDoubt::Was::kLive) {
      return impl.finish(Status(error::kRecordNotFound));
    }
    std::memcpy(impl.buffer.data(), impl.in_doubt->record.data(), impl.buffer.size());
    impl.current = record_number;
    if (impl.keys_usable) impl.place_on_record(impl.buffer.data(), record_number);
    return {};
  }
  if (record_number < 1 || record_number > impl.data.slot_count()) {
    return impl.finish(Status(error::kRecordNotFound));
  }
  char* record = impl.record_scratch.data();
  SlotState state;
  if (Status e = impl.data.read_slot(record_number, state, record))
    return impl.finish(std::move(e));
  if (state == SlotState::kDamaged) {
    return impl.finish(Status(
        error::kInvalidDataFile,
        std::string(impl.decl.name) + ": record " + std::to_string(record_number) + " is damaged"));
  }
  if (state != SlotState::kLive) return impl.finish(Status(error::kRecordNotFound));
  std::memcpy(impl.buffer.data(), record, impl.buffer.size());
  impl.current = record_number;
  if (impl.keys_usable) impl.place_on_record(record, record_number);
  return {};
}

Status KeyedFile::get_by_key(int key) {
  Impl& impl = *impl_;
  const bool ready = impl.start_keys(key);
  impl.current = 0;  // until the record is read
  if (!ready) return impl.last_error.status();
  KeyTree::Spot probe;
  Result<const std::uint8_t*> found = impl.first_with_value(key, impl.buffer.data(), probe);
  if (!found.ok()) return impl.finish(found.status);
  if (found.value == nullptr) return impl.finish(Status(error::kRecordNotFound));
  if (impl.order == key) {
    impl.read_entry(found.value);
    impl.spot = probe;
    return {};
  }
  const char* record = reinterpret_cast<const char*>(found.value + impl.key_size(key));
  std::memcpy(impl.buffer.data(), record, impl.buffer.size());
  impl.current = static_cast<std::int32_t>(load_be32(found.value + impl.key_lengths[key]));
  impl.place_on_record(impl.buffer.data(), impl.current);
  return {};
}

Status KeyedFile::cache(int key, double fraction) {
  Impl& impl = *impl_;
  if (!impl.start_keys(key)) return impl.last_error.status();
  KeyTree& tree = *impl.keys[key].tree;
  double wanted = std::ceil(std::clamp(fraction, 0.0, 1.0) * tree.meta().page_count);
  int pages = static_cast<int>(std::min<double>(wanted, kMaxCachePages));
  tree.cache().set_capacity(std::max(impl.options.cache_pages, pages));
  return {};
}

Status KeyedFile::release_cache(int key) {
  Impl& impl = *impl_;
  if (!impl.start_keys(key)) return impl.last_error.status();
  impl.keys[key].tree->cache().set_capacity(impl.options.cache_pages);
  return {};
}

std::int64_t KeyedFile::records() const {
  if (!impl_->open || !impl_->keys_usable || impl_->keys.empty()) return -1;
  return static_cast<std::int64_t>(impl_->keys.front().tree->meta().entry_count);
}

std::int32_t KeyedFile::highest_record_number() const {
  return impl_->open ? impl_->data.slot_count() : 0;
}

Status KeyedFile::open() { return impl_->open_for(SetAccess::kWrite); }

Status KeyedFile::open_for_reading() { return impl_->open_for(SetAccess::kRead); }

Status KeyedFile::Impl::open_for(SetAccess access) {
  last_error.clear();
  if (open) return finish(named(error::kFileAlreadyOpen, "is open already"));
  return finish(open_files(access));
}

Status KeyedFile::create() {
  Impl& impl = *impl_;
  impl.last_error.clear();
  if (!impl.decl.create_permitted) {
    return impl.finish(Status(error::kNoCreateAttribute));  // the code says it all
  }
  if (impl.open) return impl.finish(impl.named(error::kFileAlreadyOpen, "is open already"));
  return impl.finish(impl.create_files());
}

Status KeyedFile::build() {
  impl_->last_error.clear();
  return impl_->finish(impl_->build_keys());
}

Status KeyedFile::restore() {
  impl_->last_error.clear();
  return impl_->finish(impl_->restore_slot());
}

Status KeyedFile::close() {
  impl_->last_error.clear();
  if (!impl_->open) return {};
  return impl_->finish(impl_->close_files());
}

CheckReport KeyedFile::check() {
  CheckReport report;
  impl_->check(report);
  return report;
}

Status KeyedFile::add() {
  if (!impl_->start_change()) return impl_->last_error.status();
  return impl_->finish(impl_->add());
}

Status KeyedFile::put() {
  if (!impl_->start_change()) return impl_->last_error.status();
  return impl_->finish(impl_->put());
}

Status KeyedFile::delete_record() {
  if (!impl_->start_change()) return impl_->last_error.status();
  return impl_->finish(impl_->remove_current());
}

std::string key_value(const FileDecl& decl, int key, std::span<const char> record) {
  std::string value(key_length(decl, key), ' ');
  fold_key_value(decl, key, record.data(), reinterpret_cast<std::uint8_t*>(value.data()));
  return value;
}

}  // namespace talveron::data
