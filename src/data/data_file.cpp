#include "data/data_file.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <random>

#include "data/byte_order.h"
#include "data/crc32.h"
#include "data/errors.h"
#include "data/layout_signature.h"

namespace talveron::data {

namespace {

// Header offsets (docs/file-format.md, "Data file header").
constexpr char kMagic[8] = {'T', 'A', 'L', 'V', 'D', 'A', 'T', 0};
constexpr std::uint32_t kFormatVersion = 1;
constexpr int kVersionAt = 8;
constexpr int kHeaderSizeAt = 12;
constexpr int kSlotSizeAt = 16;
constexpr int kRecordLengthAt = 20;
constexpr int kSignatureLengthAt = 24;
constexpr int kSignatureAt = 28;
constexpr int kFixedCrcAt = 472;  // CRC of bytes 0..471
constexpr int kStateAt = kDataStateOffset;
// Stamp (8), flags (4), CRC of those 12 bytes (4); slot count (4), CRC of the 20 bytes (4);
// session (4), CRC of the 28 bytes (4).
constexpr int kStateSize = 32;
constexpr int kMaxSignature = kFixedCrcAt - kSignatureAt;

constexpr std::uint8_t kSlotLive = 1;
constexpr std::uint8_t kSlotDeleted = 2;

constexpr int kBlockSize = 512;              // one sector: random reads copy little
constexpr int kCachedBlocks = 2048;          // 1 MiB of slots per data file
constexpr std::size_t kScanChunk = 1 << 20;  // bytes per read while scanning
constexpr std::int32_t kGrowthSlots = 2048;  // empty slots added at a time: 64 KiB

// Slots per read of a scan: a chunk's worth, or all of them when there are fewer, so that a
// small file takes a small buffer.
std::size_t slots_per_chunk(int slot_size, std::int32_t slots) {
  return std::clamp<std::size_t>(kScanChunk / slot_size, 1, std::max<std::int32_t>(slots, 1));
}

// A slot's size is a power of two from 32 on: whole words.
bool is_empty_slot(const std::uint8_t* slot, int size) {
  std::uint64_t bits = 0;
  for (int i = 0; i < size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, slot + i, sizeof word);
    bits |= word;
  }
  return bits == 0;
}

// Slots per read when the end of the used slots is sought: one growth step. The file grows a
// step at a time, as the slot after its end is written, so in a file that Talveron wrote fewer
// than a step of empty slots follow the last used one, and it lies in the last step.
std::int32_t slots_per_search(std::int32_t slots) {
  return std::clamp<std::int32_t>(slots, 1, kGrowthSlots);
}

void encode_state(const DataState& state, std::uint8_t* out) {
  store_u64(out, state.stamp);
  store_u32(out + 8, state.dirty ? 1 : 0);
  store_u32(out + 12, crc32c({out, 12}));
  store_u32(out + 16, static_cast<std::uint32_t>(std::max<std::int32_t>(state.slots, 0)));
  store_u32(out + 20, crc32c({out, 20}));
  store_u32(out + 24, state.session);
  store_u32(out + 28, crc32c({out, 28}));
}

// A state part that fails its check reads as dirty: the keys are rebuilt, nothing is lost. A
// slot count or session that fails its own check (or the zeros of an earlier version) is
// unknown.
DataState decode_state(const std::uint8_t* in) {
  if (load_u32(in + 12) != crc32c({in, 12}) || load_u32(in + 8) > 1) return {0, true, -1};
  std::int32_t slots = -1;
  if (load_u32(in + 20) == crc32c({in, 20}) && load_u32(in + 16) <= INT32_MAX) {
    slots = static_cast<std::int32_t>(load_u32(in + 16));
  }
  std::uint32_t session = 0;
  if (load_u32(in + 28) == crc32c({in, 28})) session = load_u32(in + 24);
  return {load_u64(in), load_u32(in + 8) == 1, slots, session};
}

}  // namespace

int slot_size_for(int record_length) {
  int size = 32;
  while (size < record_length + 5) size *= 2;
  return size;
}

std::string cut_short_text(std::int32_t holds, const char* whose_word, std::int32_t says) {
  return "the data file holds records up to number " + std::to_string(holds) + ", but " +
         whose_word + " " + std::to_string(says) + ": the records after it are missing";
}

std::string unsound_tail_text(std::int32_t last, std::int32_t slots, int slot_size) {
  return "the " + std::to_string(std::int64_t{slots} * slot_size) +
         " bytes after its last record, number " + std::to_string(last) + ", hold no record (" +
         std::to_string(slots) + (slots == 1 ? " slot" : " slots") +
         " that something other than Talveron wrote)";
}

std::uint64_t new_stamp() {
  std::random_device device;
  std::uint64_t stamp = 0;
  while (stamp == 0) stamp = std::uint64_t(device()) << 32 | device();
  return stamp;
}

std::uint32_t next_session(std::uint32_t latest) {
  return latest == UINT32_MAX ? latest : latest + 1;
}

std::vector<std::uint8_t> encode_data_header(const FileDecl& decl, const DataState& state) {
  std::vector<std::uint8_t> header(kDataHeaderSize, 0);
  std::string signature = layout_signature(decl);
  signature.resize(std::min<std::size_t>(signature.size(), kMaxSignature));
  std::memcpy(header.data(), kMagic, sizeof kMagic);
  store_u32(&header[kVersionAt], kFormatVersion);
  store_u32(&header[kHeaderSizeAt], kDataHeaderSize);
  store_u32(&header[kSlotSizeAt], slot_size_for(decl.record_length));
  store_u32(&header[kRecordLengthAt], decl.record_length);
  store_u32(&header[kSignatureLengthAt], static_cast<std::uint32_t>(signature.size()));
  std::memcpy(&header[kSignatureAt], signature.data(), signature.size());
  store_u32(&header[kFixedCrcAt], crc32c({header.data(), kFixedCrcAt}));
  encode_state(state, &header[kStateAt]);
  return header;
}

std::vector<std::uint8_t> encode_data_state(const DataState& state) {
  std::vector<std::uint8_t> bytes(kStateSize, 0);
  encode_state(state, bytes.data());
  return bytes;
}

DataState decode_data_state(std::span<const std::uint8_t> header) {
  if (header.size() < std::size_t(kStateAt + kStateSize)) return {0, true, -1};
  return decode_state(header.data() + kStateAt);
}

void encode_slot(const FileDecl& decl, bool live, const char* record, std::uint8_t* slot) {
  int length = decl.record_length;
  std::memset(slot, 0, slot_size_for(length));
  slot[0] = live ? kSlotLive : kSlotDeleted;
  if (live) {
    std::memcpy(slot + 1, record, length);
  } else {
    std::memset(slot + 1, ' ', length);
  }
  store_u32(slot + 1 + length, crc32c({slot, std::size_t(length) + 1}));
}

DataFile::DataFile(const FileDecl& decl)
    : decl_(decl),
      slot_size_(slot_size_for(decl.record_length)),
      blocks_(kDataHeaderSize, kBlockSize, kCachedBlocks) {}

Status DataFile::open(FileSystem& fs, const std::string& name, bool for_reading) {
  close();
  auto opened = fs.open(name, for_reading ? OpenMode::kReadOnly : OpenMode::kReadWrite);
  read_only_ = for_reading;
  Status refused;  // why writing is not allowed, when it is not
  if (!for_reading && opened.status.code() == error::kAccessDenied) {
    refused = opened.status;
    opened = fs.open(name, OpenMode::kReadOnly);
    read_only_ = opened.ok();
  }
  if (!opened.ok()) return opened.status;
  std::unique_ptr<File> file = std::move(opened.value);

  std::uint8_t header[kDataHeaderSize];
  auto got = file->read_at(0, header);
  if (!got.ok()) return got.status;
  const auto invalid = [&](const char* why) {
    return Status(error::kInvalidDataFile, name + ": " + why);
  };
  if (got.value < kDataHeaderSize || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    if (got.value == 0) return invalid("the file is empty");
    // A state part that passes its own check says the file is ours, with a damaged header.
    if (decode_data_state({header, got.value}).stamp != 0) return invalid("its header is damaged");
    return invalid("not a data file of Talveron's");
  }
  if (load_u32(header + kFixedCrcAt) != crc32c({header, kFixedCrcAt}) ||
      load_u32(header + kVersionAt) != kFormatVersion ||
      load_u32(header + kHeaderSizeAt) != kDataHeaderSize ||
      load_u32(header + kSignatureLengthAt) > kMaxSignature) {
    return invalid("its header is damaged");
  }
  std::string_view stored(reinterpret_cast<const char*>(header + kSignatureAt),
                          load_u32(header + kSignatureLengthAt));
  std::optional<std::string> difference = describe_layout_difference(decl_, stored);
  if (!difference) return invalid("its layout description is damaged");
  if (!difference->empty()) {
    throw LayoutMismatch(std::string(decl_.name) + ": " + *difference);
  }
  if (load_u32(header + kSlotSizeAt) != std::uint32_t(slot_size_) ||
      load_u32(header + kRecordLengthAt) != std::uint32_t(decl_.record_length)) {
    return invalid("its header is damaged");
  }
  if (Status e = take_slots(std::move(file), decode_state(header + kStateAt))) return e;
  if (read_only_ && !for_reading) return Status(error::kFileOpenedReadOnly, refused.detail());
  return {};
}

Status DataFile::open_slots_only(FileSystem& fs, const std::string& name) {
  close();
  auto opened = fs.open(name, OpenMode::kReadOnly);
  if (!opened.ok()) return opened.status;
  std::uint8_t header[kDataHeaderSize] = {};
  auto got = opened.value->read_at(0, header);
  if (!got.ok()) return got.status;
  // Either of the two checks says the file is ours: its magic, or its state part, which has a
  // CRC of its own and then says which stamp and session the slots are of.
  const DataState state = decode_data_state({header, got.value});
  const bool magic = got.value >= sizeof kMagic && std::memcmp(header, kMagic, sizeof kMagic) == 0;
  if (!magic && state.stamp == 0) {
    return Status(error::kInvalidDataFile, name + ": not a data file of Talveron's");
  }
  read_only_ = true;
  return take_slots(std::move(opened.value), state);
}

// Makes file the open file, with this state, and finds its slots.
Status DataFile::take_slots(std::unique_ptr<File> file, const DataState& state) {
  auto size = file->size();
  if (!size.ok()) return size.status;
  state_ = state;
  allocated_ = static_cast<std::int32_t>(std::min<std::uint64_t>(
      (std::max<std::uint64_t>(size.value, kDataHeaderSize) - kDataHeaderSize) / slot_size_,
      INT32_MAX));
  file_ = std::move(file);
  blocks_.clear();
  unsound_tail_ = 0;
  // A header that counts its slots says where to look; one that does not (an earlier version)
  // or that counts more than the file holds (cut short) has the file searched from its end.
  Status found = state.slots >= 0 && state.slots <= allocated_
                     ? find_used_after(state.slots)
                     : find_last_used(allocated_, slot_count_);
  if (found) close();
  return found;
}

// The slots in use, found from the header's count on. A session appends after the count, slot
// by slot, so the used slots end where the empty ones begin, and reading forward from the count
// finds that end without reading the rest of the file (which may be long: grown ahead of use
// by something else, or sparse). The search ends only after a whole growth step of empty
// slots, more than the file itself ever grows by ahead of its last slot, so that a few slots
// zeroed by damage do not hide the records after them. It starts at the last slot counted, which
// must be there: when it is empty, the file lost records at its end.
Status DataFile::find_used_after(std::int32_t count) {
  const std::int32_t from = std::max(count - 1, 0);
  const std::int32_t per_chunk = slots_per_search(allocated_ - from);
  std::vector<std::uint8_t> chunk(std::size_t(per_chunk) * slot_size_);
  std::int32_t last_used = from;
  std::int32_t last_sound = count;  // the counted slots are records, damaged or not
  for (std::int32_t first = from; first < allocated_ && first - last_used < per_chunk;) {
    const std::int32_t slots =
        std::min({per_chunk, allocated_ - first, last_used + per_chunk - first});
    auto got = file_->read_at(kDataHeaderSize + std::uint64_t(first) * slot_size_,
                              {chunk.data(), std::size_t(slots) * slot_size_});
    if (!got.ok()) return got.status;
    for (std::int32_t i = 0; i < slots; ++i) {
      const std::uint8_t* slot = &chunk[std::size_t(i) * slot_size_];
      if (is_empty_slot(slot, slot_size_)) continue;
      last_used = first + i + 1;
      if (decode_slot(slot, nullptr) != SlotState::kDamaged) {
        last_sound = std::max(last_sound, last_used);
      }
    }
    first += slots;
  }
  if (last_used < count) return find_last_used(from, slot_count_);
  slot_count_ = last_used;
  // In a clean file nothing follows the count; in a dirty one a damaged last slot is damage.
  unsound_tail_ = state_.dirty ? 0 : last_used - last_sound;
  return {};
}

// The last slot that is not empty among the first `end`, read backwards a growth step at a time.
// Empty slots only ever follow the used ones, so this reads little more than the last step.
Status DataFile::find_last_used(std::int32_t end_slot, std::int32_t& last) {
  const auto per_chunk = static_cast<std::size_t>(slots_per_search(end_slot));
  std::vector<std::uint8_t> chunk(per_chunk * slot_size_);
  for (std::int32_t end = end_slot; end > 0;) {
    std::int32_t first = std::max<std::int32_t>(0, end - std::int32_t(per_chunk));
    std::size_t count = std::size_t(end - first);
    auto got = file_->read_at(kDataHeaderSize + std::uint64_t(first) * slot_size_,
                              {chunk.data(), count * slot_size_});
    if (!got.ok()) return got.status;
    for (std::size_t i = count; i-- > 0;) {
      if (!is_empty_slot(&chunk[i * slot_size_], slot_size_)) {
        last = first + std::int32_t(i) + 1;
        return {};
      }
    }
    end = first;
  }
  last = 0;
  return {};
}

void DataFile::close() {
  file_.reset();
  blocks_.clear();
  slot_count_ = 0;
  unsound_tail_ = 0;
  allocated_ = 0;
  state_ = {};
}

Status DataFile::write_state(std::uint64_t stamp, std::uint32_t session, bool dirty) {
  const DataState state{stamp, dirty, slot_count_, session};
  std::uint8_t bytes[kStateSize] = {};
  encode_state(state, bytes);
  if (Status s = file_->write_at(kStateAt, bytes); !s.ok()) return s;
  if (Status s = file_->sync(); !s.ok()) return s;
  state_ = state;
  return {};
}

SlotState DataFile::decode_slot(const std::uint8_t* slot, char* out) const {
  int length = decl_.record_length;
  if (load_u32(slot + 1 + length) != crc32c({slot, std::size_t(length) + 1})) {
    return SlotState::kDamaged;
  }
  if (slot[0] == kSlotDeleted) return SlotState::kDeleted;
  if (slot[0] != kSlotLive) return SlotState::kDamaged;
  if (out) std::memcpy(out, slot + 1, length);
  return SlotState::kLive;
}

Status DataFile::read_slot(std::int32_t number, SlotState& state, char* out) {
  if (number < 1 || number > slot_count_) {
    return Status(error::kRecordNotFound, "record " + std::to_string(number) + " has no slot");
  }
  std::uint64_t offset = std::uint64_t(number - 1) * slot_size_;
  const std::uint8_t* block;
  std::size_t length;
  if (Status e = blocks_.read(*file_, offset / kBlockSize, block, length)) return e;
  std::size_t at = offset % kBlockSize;
  // A slot the file no longer holds whole (cut short behind our back) is damage, not a crash.
  state = at + slot_size_ <= length ? decode_slot(block + at, out) : SlotState::kDamaged;
  return {};
}

Status DataFile::read_slot_afresh(std::int32_t number, SlotState& state, char* out) {
  std::vector<std::uint8_t> slot(slot_size_);
  auto got = file_->read_at(kDataHeaderSize + std::uint64_t(number - 1) * slot_size_, slot);
  if (!got.ok()) return got.status;
  const bool gone = got.value < slot.size() || is_empty_slot(slot.data(), slot_size_);
  state = gone ? SlotState::kEmpty : decode_slot(slot.data(), out);
  return {};
}

void DataFile::note_written(std::uint64_t offset, const std::uint8_t* bytes, std::size_t length) {
  blocks_.written(offset, bytes, length);
  std::uint64_t end_slot = std::min<std::uint64_t>((offset + length) / slot_size_, INT32_MAX);
  allocated_ = std::max(allocated_, static_cast<std::int32_t>(end_slot));
}

Status DataFile::write_slot(std::int32_t number, bool live, const char* record) {
  assert(number >= 1 && number <= slot_count_ + 1);  // slots are used in order, none skipped
  assert(!read_only_);
  // Beyond the file's end, the slot goes out together with the next step of empty slots.
  std::int32_t first = std::min(number - 1, allocated_);
  std::int32_t step_end = allocated_ + std::min(kGrowthSlots, INT32_MAX - allocated_);
  std::int32_t end = number <= allocated_ ? number : std::max(number, step_end);
  std::vector<std::uint8_t> bytes(std::size_t(end - first) * slot_size_, 0);
  encode_slot(decl_, live, record, &bytes[std::size_t(number - 1 - first) * slot_size_]);
  std::uint64_t offset = std::uint64_t(first) * slot_size_;
  Status s = file_->write_at(kDataHeaderSize + offset, bytes);
  if (s.ok()) s = file_->sync();
  if (!s.ok()) {
    blocks_.clear();  // the file may or may not hold the new slot now
    return s;
  }
  note_written(offset, bytes.data(), bytes.size());
  if (number > slot_count_) slot_count_ = number;
  return {};
}

Status DataFile::take_back_append(std::int32_t number) {
  assert(number == slot_count_ + 1);  // a failed append did not count its slot
  if (number > allocated_) {
    blocks_.clear();
    Status s = file_->truncate(kDataHeaderSize + std::uint64_t(allocated_) * slot_size_);
    if (s.ok()) s = file_->sync();
    return s;
  }
  std::vector<std::uint8_t> empty(slot_size_, 0);
  std::uint64_t offset = std::uint64_t(number - 1) * slot_size_;
  Status s = file_->write_at(kDataHeaderSize + offset, empty);
  if (s.ok()) s = file_->sync();
  if (!s.ok()) {
    blocks_.clear();
    return s;
  }
  note_written(offset, empty.data(), empty.size());
  return {};
}

Status DataFile::scan(const SlotVisitor& visit) {
  std::size_t per_chunk = slots_per_chunk(slot_size_, slot_count_);
  std::vector<std::uint8_t> chunk(per_chunk * slot_size_);
  for (std::int32_t first = 1; first <= slot_count_; first += std::int32_t(per_chunk)) {
    std::size_t count = std::min<std::size_t>(per_chunk, slot_count_ - first + 1);
    std::uint64_t offset = kDataHeaderSize + std::uint64_t(first - 1) * slot_size_;
    auto got = file_->read_at(offset, {chunk.data(), count * slot_size_});
    if (!got.ok()) return got.status;
    for (std::size_t i = 0; i < count; ++i) {
      std::int32_t number = first + std::int32_t(i);
      const std::uint8_t* slot = &chunk[i * slot_size_];
      SlotState state =
          (i + 1) * slot_size_ <= got.value ? decode_slot(slot, nullptr) : SlotState::kDamaged;
      const char* record =
          state == SlotState::kLive ? reinterpret_cast<const char*>(slot + 1) : nullptr;
      if (Status e = visit(number, state, record)) return e;
    }
  }
  return {};
}

}  // namespace talveron::data
