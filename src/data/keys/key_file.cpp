/*
 * Names a key's file, says where its tree pages begin, and turns the header at its front into
 * bytes and back. Encoding and decoding share one table of fixed offsets, so a field moved or
 * added there changes both directions and the files already written. A header is accepted only if
 * its checksum matches and its numbers describe a possible tree; whether it belongs to a given
 * declaration is not decided here.
 */
#include "data/keys/key_file.h"

#include <algorithm>
#include <cstring>

#include "data/byte_order.h"
#include "data/crc32.h"
#include "data/keys/key_page.h"

namespace talveron::data {

namespace {

// Header offsets (docs/file-format.md, "Key file header").
constexpr char kMagic[8] = {'T', 'A', 'L', 'V', 'K', 'E', 'Y', 0};
constexpr std::uint32_t kFormatVersion = 1;
constexpr int kVersionAt = 8;
constexpr int kPageSizeAt = 12;
constexpr int kStampAt = 16;
constexpr int kRootAt = 24;
constexpr int kHeightAt = 28;
constexpr int kPageCountAt = 32;
constexpr int kFreeHeadAt = 36;
constexpr int kEntryCountAt = 40;
constexpr int kKeyLengthAt = 48;
constexpr int kRecordLengthAt = 52;
constexpr int kFlagsAt = 56;
constexpr int kSignatureLengthAt = 60;
constexpr int kSignatureAt = 64;
constexpr int kSessionAt = 504;  // zero in files of an earlier version
constexpr int kCrcAt = 508;      // CRC of bytes 0..507
// 440 bytes, all the room between the signature's start and the session.
constexpr int kMaxSignature = kSessionAt - kSignatureAt;

}  // namespace

// The name's last extension gives way to the key's name: ORDERS.DAT with key BYDATE gives
// ORDERS.BYDATE. Without a dot, rfind returns npos and the whole name is kept.
std::string key_file_name(const FileDecl& decl, int key) {
  std::string_view base = decl.name.substr(0, decl.name.rfind('.'));
  return std::string(base) + "." + std::string(decl.keys[key].name);
}

std::uint64_t key_pages_offset(int page_size) {
  // Pages larger than the header push the first page out to one full page size; smaller ones start
  // right behind the header.
  return std::max<std::uint64_t>(kKeyHeaderSize, page_size);
}

std::vector<std::uint8_t> encode_key_header(const KeyFileHeader& header) {
  std::vector<std::uint8_t> bytes(kKeyHeaderSize, 0);
  std::uint8_t* p = bytes.data();
  std::memcpy(p, kMagic, sizeof kMagic);
  store_u32(p + kVersionAt, kFormatVersion);
  store_u32(p + kPageSizeAt, header.page_size);
  store_u64(p + kStampAt, header.stamp);
  store_u32(p + kRootAt, header.meta.root);
  store_u32(p + kHeightAt, header.meta.height);
  store_u32(p + kPageCountAt, header.meta.page_count);
  store_u32(p + kFreeHeadAt, header.meta.free_head);
  store_u64(p + kEntryCountAt, header.meta.entry_count);
  store_u32(p + kKeyLengthAt, header.key_length);
  store_u32(p + kRecordLengthAt, header.record_length);
  store_u32(p + kFlagsAt, header.unique ? 1 : 0);
  // A longer signature is cut to its first 440 bytes without an error, so signatures differing
  // only beyond that are stored alike.
  std::size_t length = std::min<std::size_t>(header.signature.size(), kMaxSignature);
  store_u32(p + kSignatureLengthAt, static_cast<std::uint32_t>(length));
  // The signature is bytes of a known length, not a string: no terminator belongs after it.
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
  std::memcpy(p + kSignatureAt, header.signature.data(), length);
  store_u32(p + kSessionAt, header.session);
  // Must come last: the checksum covers every field stored above, the session included.
  store_u32(p + kCrcAt, crc32c({p, kCrcAt}));
  return bytes;
}

bool decode_key_header(const std::uint8_t* p, std::size_t length, KeyFileHeader& out) {
  // The length test comes first because the others read from p. Bounding the signature length here
  // keeps the later assign inside its field.
  if (length < kKeyHeaderSize || std::memcmp(p, kMagic, sizeof kMagic) != 0 ||
      load_u32(p + kCrcAt) != crc32c({p, kCrcAt}) || load_u32(p + kVersionAt) != kFormatVersion ||
      load_u32(p + kSignatureLengthAt) > kMaxSignature || load_u32(p + kFlagsAt) > 1) {
    return false;
  }
  // Capping before the cast keeps a huge stored value from turning negative as an int; the fit
  // test below then judges it.
  out.page_size = static_cast<int>(std::min<std::uint32_t>(load_u32(p + kPageSizeAt), 1u << 30));
  out.stamp = load_u64(p + kStampAt);
  out.session = load_u32(p + kSessionAt);
  out.meta.root = load_u32(p + kRootAt);
  out.meta.height = load_u32(p + kHeightAt);
  out.meta.page_count = load_u32(p + kPageCountAt);
  out.meta.free_head = load_u32(p + kFreeHeadAt);
  out.meta.entry_count = load_u64(p + kEntryCountAt);
  out.key_length = static_cast<int>(std::min<std::uint32_t>(load_u32(p + kKeyLengthAt), 1u << 16));
  out.record_length =
      static_cast<int>(std::min<std::uint32_t>(load_u32(p + kRecordLengthAt), 1u << 16));
  out.unique = load_u32(p + kFlagsAt) == 1;
  out.signature.assign(reinterpret_cast<const char*>(p + kSignatureAt),
                       load_u32(p + kSignatureLengthAt));
  // With both lengths capped at 65536, these sums cannot overflow.
  int key_size = out.key_length + 4;
  const TreeMeta& m = out.meta;
  // The root must be an existing page, so a page count of 0 fails, while a free_head of 0 passes.
  // On failure here out is already filled in, so callers must go by the result.
  return page_size_fits(out.page_size, key_size, key_size + out.record_length) && m.height >= 1 &&
         m.height <= kMaxTreeHeight && m.root >= 1 && m.root <= m.page_count &&
         m.free_head <= m.page_count;
}

}  // namespace talveron::data
