// KeyedFile: ADD, PUT and DELETE. Each one prepares the change of every key first (all reads
// that can fail), then writes and syncs the record's slot, then commits the keys (which cannot
// fail). A failed slot write leaves the keys as they were and puts the slot back as it was, at
// once or, when the disk refuses that too, before the next change; so the session goes on with
// keys that show the file as it is, and writes again as soon as the disk allows. The file is
// left dirty for the next OPEN to rebuild.

#include <cassert>
#include <cstring>

#include "data/byte_order.h"
#include "data/keyed_file_impl.h"
#include "data/keys/key_build.h"

namespace talveron::data {

// Reads the current record, which must be live, for PUT and DELETE.
Status KeyedFile::Impl::read_current(std::vector<char>& record) {
  if (current == 0) return named(error::kRecordNotAvailable, "has no current record");
  record.resize(decl.record_length);
  SlotState state;
  if (Status e = data.read_slot(current, state, record.data())) return e;
  if (state == SlotState::kDamaged) {
    return Status(error::kInvalidDataFile,
                  std::string(decl.name) + ": record " + std::to_string(current) + " is damaged");
  }
  if (state != SlotState::kLive) {
    return Status(error::kRecordNotAvailable,
                  std::string(decl.name) + ": record " + std::to_string(current) + " is deleted");
  }
  return {};
}

// Writes and syncs slot `number` (deleted when record is null), then commits the prepared key
// updates. When the write fails the keys stay as they were, and the slot is put back to
// `before`; nobody knows what a failed write left in it, so until that succeeds the slot stays
// in doubt, and the next change, BUILD or close puts it back first.
Status KeyedFile::Impl::write_and_commit(std::int32_t number, const char* record,
                                         std::vector<KeyTree::Update>& updates,
                                         SlotInDoubt before) {
  if (Status e = begin_change()) return e;
  if (Status e = data.write_slot(number, record != nullptr, record)) {
    lost_write = true;
    in_doubt = std::move(before);
    restore_slot();  // else later
    return e;
  }
  assert(updates.size() == keys.size());  // one prepared change per key, or none is committed
  for (std::size_t k = 0; k < updates.size(); ++k) keys[k].tree->commit(updates[k]);
  return {};
}

Status KeyedFile::Impl::restore_slot() {
  if (!in_doubt) return {};
  assert(lost_write);  // a slot in doubt keeps the file dirty for the next OPEN
  const SlotInDoubt& slot = *in_doubt;
  using Was = SlotInDoubt::Was;
  Status e = slot.was == Was::kNothing
                 ? data.take_back_append(slot.number)
                 : data.write_slot(slot.number, slot.was == Was::kLive, slot.record.data());
  if (e) return e;
  in_doubt.reset();
  return {};
}

Status KeyedFile::Impl::load_deleted_numbers() {
  if (deleted) return {};
  std::set<std::int32_t> numbers;
  if (Status e = data.scan([&](std::int32_t number, SlotState state, const char*) {
        if (state == SlotState::kDeleted) numbers.insert(numbers.end(), number);
        return Status();
      })) {
    return e;
  }
  deleted = std::move(numbers);
  return {};
}

// Whether a unique key already holds the record's value under another number:
// kCreatesDuplicateKey.
Status KeyedFile::Impl::check_unique(const char* record, std::int32_t own_number) {
  for (int k = 0; k < static_cast<int>(decl.keys.size()); ++k) {
    if (!decl.keys[k].unique) continue;
    KeyTree::Spot probe;
    Result<const std::uint8_t*> found = first_with_value(k, record, probe);
    if (!found.ok()) return found.status;
    if (found.value == nullptr) continue;
    const std::uint32_t holder = load_be32(found.value + key_lengths[k]);
    if (static_cast<std::int32_t>(holder) != own_number) {
      return Status(
          error::kCreatesDuplicateKey,
          key_file_name(decl, k) + " holds that value under record " + std::to_string(holder));
    }
  }
  return {};
}

Status KeyedFile::Impl::add() {
  if (Status e = check_unique(buffer.data(), 0)) return e;
  std::int32_t number = data.slot_count() + 1;
  bool reused = false;
  if (decl.reuse_deleted) {
    if (Status e = load_deleted_numbers()) return e;
    if (!deleted->empty()) {
      number = *deleted->begin();
      reused = true;
    }
  }
  if (number <= 0) return named(error::kDiskFull, "has no record number left");

  std::vector<KeyTree::Update> updates;
  for (int k = 0; k < static_cast<int>(keys.size()); ++k) {
    KeyTree& tree = *keys[k].tree;
    std::vector<std::uint8_t> entry(entry_size(k));
    make_entry(k, buffer.data(), number, entry.data());
    updates.push_back(tree.begin_update());
    if (Status e = tree.insert(updates.back(), entry.data())) return e;
  }
  const auto was = reused ? SlotInDoubt::Was::kDeleted : SlotInDoubt::Was::kNothing;
  if (Status e = write_and_commit(number, buffer.data(), updates, {number, was, {}})) {
    return e;
  }
  if (reused) deleted->erase(number);
  current = number;
  place_on_record(buffer.data(), number);
  return {};
}

Status KeyedFile::Impl::put() {
  std::vector<char> old_record;
  if (Status e = read_current(old_record)) return e;
  if (Status e = check_unique(buffer.data(), current)) return e;

  std::vector<KeyTree::Update> updates;
  for (int k = 0; k < static_cast<int>(keys.size()); ++k) {
    KeyTree& tree = *keys[k].tree;
    std::vector<std::uint8_t> old_entry(entry_size(k)), new_entry(entry_size(k));
    make_entry(k, old_record.data(), current, old_entry.data());
    make_entry(k, buffer.data(), current, new_entry.data());
    updates.push_back(tree.begin_update());
    if (old_entry == new_entry) continue;  // the same key and the same record
    if (Status e = tree.remove(updates.back(), old_entry.data())) return e;
    if (Status e = tree.insert(updates.back(), new_entry.data())) return e;
  }
  if (Status e = write_and_commit(current, buffer.data(), updates,
                                  {current, SlotInDoubt::Was::kLive, std::move(old_record)})) {
    return e;
  }
  place_on_record(buffer.data(), current);
  return {};
}

Status KeyedFile::Impl::remove_current() {
  std::vector<char> old_record;
  if (Status e = read_current(old_record)) return e;
  if (decl.reuse_deleted) {
    if (Status e = load_deleted_numbers()) return e;
  }

  std::vector<KeyTree::Update> updates;
  for (int k = 0; k < static_cast<int>(keys.size()); ++k) {
    KeyTree& tree = *keys[k].tree;
    std::vector<std::uint8_t> old_key(key_size(k));
    make_key(k, old_record.data(), current, old_key.data());
    updates.push_back(tree.begin_update());
    if (Status e = tree.remove(updates.back(), old_key.data())) return e;
  }
  if (Status e = write_and_commit(current, nullptr, updates,
                                  {current, SlotInDoubt::Was::kLive, std::move(old_record)})) {
    return e;
  }
  if (deleted) deleted->insert(current);
  // A position on the deleted record's entry becomes a seek point where the entry was.
  if (position == Position::kOnEntry &&
      static_cast<std::int32_t>(load_be32(at.data() + key_lengths[order])) == current) {
    lo = at;
    hi = at;
    position = Position::kSeek;
    spot = {};
  }
  current = 0;
  return {};
}

}  // namespace talveron::data
