// libFuzzer target for the keyed files on damaged disks: a small sound file set (TALVERON.DAT
// and its three key files) is changed as the input says, then opened for reading and for
// writing, and, where it opens, read along every key in both directions, read by record number,
// changed and checked. Errors are what damage should give; a crash, a sanitizer report, a walk
// that does not end or memory without bound is a fault.
//
// Input: one byte choosing the base set and whether to make changes, then edits of
// [what][file][offset: 2 bytes, little-endian][operands]. Offsets wrap at the file's size. A
// reseal recomputes every checksum of a file, so that later reads get past the checksums to the
// structure: links, counts, levels and order inside well-sealed pages.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "data/byte_order.h"
#include "data/crc32.h"
#include "data/data_file.h"
#include "data/declarations.h"
#include "data/errors.h"
#include "data/keyed_file.h"
#include "data/keys/key_file.h"
#include "data/keys/key_page.h"
#include "data/set/file_set_writer.h"
#include "data/testing/memory_file_system.h"

namespace {

using namespace talveron::data;
using Bytes = std::vector<std::uint8_t>;
using Files = std::map<std::string, Bytes>;

// Small pages give trees of several levels from a few records, a small cache evicts, and a
// small sort spills to run files.
constexpr Options kOptions{.page_size = 128, .cache_pages = 4, .sort_memory = 4 << 10};
constexpr int kBaseRecordCounts[] = {0, 1, 7, 60};
// A record takes a 32-byte slot of the data file and an entry of at least 36 bytes (ZIPKEY's)
// in a key file, so no key can hold more entries than the set has bytes / 32.
constexpr std::size_t kBytesPerRecord = 32;

// Data file offsets (docs/file-format.md): header checksums and slots.
constexpr std::size_t kHeaderCrcAt = 472;
constexpr std::size_t kStateAt = 480;
constexpr std::size_t kStateCrcAt = 492;
constexpr std::size_t kCountCrcAt = 500;
constexpr std::size_t kSlotSizeAt = 16;
constexpr std::size_t kRecordLengthAt = 20;
// Key file header.
constexpr std::size_t kKeyPageSizeAt = 12;
constexpr std::size_t kKeyHeaderCrcAt = 508;

const FileDecl& decl() { return zip_declaration(); }

std::string file_name(int index) {
  return index == 0 ? std::string(decl().name) : key_file_name(decl(), index - 1);
}

// The files of a sound set with count records, cities repeating in both cases.
Files base_set(int count) {
  MemoryFileSystem fs;
  FileSetWriter writer(decl(), fs, kOptions);
  if (writer.begin() != error::kNone) std::abort();
  for (int i = 0; i < count; ++i) {
    std::string record(static_cast<std::size_t>(decl().record_length), ' ');
    const std::string city = (i % 3 ? "Springfield " : "SPRINGFIELD ") + std::to_string(i % 5);
    record.replace(0, city.size(), city);
    record.replace(20, 2, i % 2 ? "IL" : "mo");
    record.replace(22, 5, std::to_string(60000 + i * 37));
    if (writer.append(record) != error::kNone) std::abort();
  }
  if (writer.commit() != error::kNone) std::abort();
  Files files;
  for (const std::string& name : fs.list()) files[name] = fs.contents(name);
  return files;
}

const Files& base(std::size_t index) {
  static const std::vector<Files> sets = [] {
    std::vector<Files> out;
    for (int count : kBaseRecordCounts) out.push_back(base_set(count));
    return out;
  }();
  return sets[index % sets.size()];
}

void store_crc(Bytes& b, std::size_t at, std::size_t from, std::size_t to) {
  store_u32(&b[at], crc32c({b.data() + from, to - from}));
}

// Every checksum of a data file: the header's three and each slot in use (an all-zero slot is
// empty and stays so).
void reseal_data_file(Bytes& b) {
  if (b.size() < kDataHeaderSize) return;
  store_crc(b, kHeaderCrcAt, 0, kHeaderCrcAt);
  store_crc(b, kStateCrcAt, kStateAt, kStateCrcAt);
  store_crc(b, kCountCrcAt, kStateAt, kCountCrcAt);
  const std::size_t slot = load_u32(&b[kSlotSizeAt]);
  const std::size_t record = load_u32(&b[kRecordLengthAt]);
  if (slot < 32 || slot > 4096 || record + 5 > slot) return;
  for (std::size_t at = kDataHeaderSize; at + slot <= b.size(); at += slot) {
    if (b[at] != 0) store_crc(b, at + 1 + record, at, at + 1 + record);
  }
}

// Every checksum of a key file: the header's and each page's.
void reseal_key_file(Bytes& b) {
  if (b.size() < kKeyHeaderSize) return;
  store_crc(b, kKeyHeaderCrcAt, 0, kKeyHeaderCrcAt);
  const std::size_t page = load_u32(&b[kKeyPageSizeAt]);
  if (page < kMinPageSize || page > kMaxPageSize) return;
  for (std::size_t at = key_pages_offset(static_cast<int>(page)); at + page <= b.size();
       at += page) {
    seal_page(&b[at], static_cast<int>(page));
  }
}

// Reads the input's edits one at a time; every read past the end gives zeros.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return pos_ >= size_; }
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint16_t u16() {
    const std::uint16_t low = byte();
    return static_cast<std::uint16_t>(low | byte() << 8);
  }
  std::uint32_t u32() {
    const std::uint32_t low = u16();
    return low | std::uint32_t{u16()} << 16;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

enum Edit { kOverwrite, kFlip, kPutWord, kTruncate, kExtend, kReseal, kRemove, kEditCount };

void apply_edit(Files& files, Input& in) {
  const auto edit = static_cast<Edit>(in.byte() % kEditCount);
  const int index = in.byte() % 4;
  const std::string name = file_name(index);
  const std::uint16_t raw_offset = in.u16();
  auto it = files.find(name);
  if (it == files.end()) return;  // removed by an earlier edit
  Bytes& b = it->second;
  const std::size_t offset = raw_offset % (b.size() + 1);
  switch (edit) {
    case kOverwrite: {
      const int n = in.byte() % 17;
      if (b.size() < offset + n) b.resize(offset + n);
      for (int i = 0; i < n; ++i) b[offset + i] = in.byte();
      break;
    }
    case kFlip:
      if (offset < b.size()) b[offset] ^= in.byte();
      break;
    case kPutWord:
      if (b.size() < offset + 4) b.resize(offset + 4);
      store_u32(&b[offset], in.u32());
      break;
    case kTruncate:
      b.resize(offset);
      break;
    case kExtend: {
      const std::size_t n = (in.byte() + 1) * std::size_t{16};
      b.resize(b.size() + n, in.byte());
      break;
    }
    case kReseal:
      index == 0 ? reseal_data_file(b) : reseal_key_file(b);
      break;
    case kRemove:
      files.erase(it);
      break;
    case kEditCount:
      break;
  }
}

// Reads the whole key in one direction; the error that ended the walk, kNone at the end. Keys
// strictly increase along a walk, so a walk of more than limit entries has gone round a loop.
ErrorCode walk(KeyedFile& file, LastError& error, int key, bool forward, std::size_t limit) {
  file.set(key);
  if (error.code()) return error.code();
  for (std::size_t steps = 0; steps <= limit; ++steps) {
    forward ? file.next() : file.previous();
    if (error.code() == error::kRecordNotAvailable) return error::kNone;
    if (error.code()) return error.code();
  }
  std::abort();
}

// Every read the tools and the program make of an open file. True when none failed but for a
// record number that names no record.
bool read_everything(KeyedFile& file, LastError& error, std::size_t limit) {
  bool clean = true;
  for (int key = 0; key < static_cast<int>(decl().keys.size()); ++key) {
    for (bool forward : {true, false})
      clean = walk(file, error, key, forward, limit) == error::kNone && clean;
    // Back and forth from the middle, and past both ends.
    file.set(key);
    file.skip(static_cast<int>(limit / 2));
    file.previous();
    file.next();
    file.skip(-static_cast<int>(limit) - 1);
    file.skip(static_cast<int>(limit) + 1);
    file.eof();
    file.bof();
  }
  const std::int32_t highest = file.highest_record_number();
  for (std::int32_t n :
       {-1, 0, 1, 2, highest / 2, highest, highest + 1, std::numeric_limits<std::int32_t>::max()}) {
    file.get(n);
    clean = clean && (error.code() == error::kNone || error.code() == error::kRecordNotFound);
    if (error.code() == error::kNone) {
      // Finds the record again by its value in each key's order.
      for (int key = 0; key < static_cast<int>(decl().keys.size()); ++key) {
        file.set_at_value(key, n);
        file.next();
        clean = clean && error.code() == error::kNone && file.pointer() == n;
        file.get(n);
      }
    }
  }
  return clean;
}

// A check that finds nothing wrong promises that every read works.
void check_agrees(KeyedFile& file, bool reads_clean) {
  const CheckReport report = file.check();
  if (report.problems.empty() && report.damaged.empty() && !reads_clean) std::abort();
}

// ADD, PUT and DELETE on whatever opened: damage may stop them, but must not break them.
void change(KeyedFile& file, LastError& error) {
  file.clear();
  file.set_field(zip::kCity, "NEWTOWN");
  file.set_field(zip::kState, "KS");
  file.set_field(zip::kZip, "66000");
  file.add();
  file.get(1);
  if (error.code() == error::kNone) {
    file.set_field(zip::kCity, "OLDTOWN");
    file.put();
  }
  file.get(file.highest_record_number() / 2 + 1);
  if (error.code() == error::kNone) file.delete_record();
}

void exercise(MemoryFileSystem& fs, bool make_changes, std::size_t limit) {
  {
    LastError error;
    KeyedFile file(decl(), fs, error, kOptions);
    file.open_for_reading();
    if (file.is_open()) {
      const bool opened_sound = error.code() == error::kNone;
      const bool clean = read_everything(file, error, limit);
      if (opened_sound) check_agrees(file, clean);
    }
  }
  LastError error;
  KeyedFile file(decl(), fs, error, kOptions);
  file.open();
  if (!file.is_open()) return;
  const ErrorCode opened = error.code();
  if (opened == error::kKeyFileMustBeRebuilt || opened == error::kInvalidKeyFile) file.build();
  const bool sound = error.code() == error::kNone;
  const bool clean = read_everything(file, error, limit);
  if (sound) check_agrees(file, clean);
  if (make_changes) {
    change(file, error);
    read_everything(file, error, limit);
    file.check();
  }
  file.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t choice = in.byte();
  Files files = base(choice & 3);
  while (!in.done()) apply_edit(files, in);

  MemoryFileSystem fs;
  std::size_t total = 0;
  for (auto& [name, bytes] : files) {
    total += bytes.size();
    fs.set_contents(name, std::move(bytes));
  }
  try {
    exercise(fs, (choice & 4) != 0, total / kBytesPerRecord + 2);
  } catch (const LayoutMismatch&) {
    // A header edited into another layout: OPEN refuses it, as it should.
  }
  return 0;
}
