#pragma once
// The pages of a key file: leaves of entries, branches of separators and children, and free
// pages. Byte layout (docs/file-format.md, "Key file pages"):
//
//   0  1  kind: 1 leaf, 2 branch, 3 free
//   1  1  level: 0 for a leaf, the height above the leaves for a branch
//   2  2  count: entries of a leaf, separators of a branch
//   4  4  CRC32 of the page with these four bytes taken as zero
//   8  4  leaf: the next leaf (0 after the last); branch: child 0; free: the next free page
//   12 4  zero
//   16 .. leaf: count entries of E bytes; branch: count pairs (separator of K bytes, child)
//
// An entry is its key, K = L + 4 bytes: the key value (L bytes) and the record number in
// big-endian order, so that keys compare with memcmp; then the whole record (R bytes), so that
// reading in key order needs no read of the data file: E = K + R. A separator is a key.
// Separator i of a branch lies between child i and child i+1.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "data/byte_order.h"

namespace talveron::data {

inline constexpr int kPageHeaderSize = 16;
inline constexpr int kMinPageSize = 128;
inline constexpr int kMaxPageSize = 65536;

enum PageKind : std::uint8_t { kLeafPage = 1, kBranchPage = 2, kFreePage = 3 };

struct PageFormat {
  int page_size = 0;
  int key_size = 0;         // K: what entries are ordered and found by
  int entry_size = 0;       // E: the key and the record
  int leaf_capacity = 0;    // entries per leaf
  int branch_capacity = 0;  // separators per branch
  int leaf_min() const { return leaf_capacity / 2; }
  int branch_min() const { return branch_capacity / 2; }
};

// The page size to use for a requested one: a power of two from 128 to 65536 that gives
// leaves and branches room for at least three entries each.
int choose_page_size(int requested, int key_size, int entry_size);
bool page_size_fits(int page_size, int key_size, int entry_size);
PageFormat page_format(int page_size, int key_size, int entry_size);

// memcmp's order of two keys, eight bytes at a time: keys are short (6 to 31 bytes here), and a
// call of the library's memcmp for each comparison was a third of the time of a locate. A key of
// eight bytes or more ends with a word that overlaps the one before it, whose bytes are equal by
// then; a shorter one (STATES.ABBKEY's six) goes to memcmp.
inline int compare_keys(const std::uint8_t* a, const std::uint8_t* b, const PageFormat& f) {
  const int size = f.key_size;
  if (size < 8) return std::memcmp(a, b, size);
  for (int at = 0;; at += 8) {
    if (at > size - 8) at = size - 8;
    const std::uint64_t x = load_be64(a + at);
    const std::uint64_t y = load_be64(b + at);
    if (x != y) return x < y ? -1 : 1;
    if (at == size - 8) return 0;
  }
}

// A copy of the few bytes of a key or a record (up to 32 inline, as two words that may overlap):
// the library's memcpy, called for the record and the key of every entry read, was two fifths
// of the time of a NEXT. The two ranges do not overlap.
inline void copy_short(void* to, const void* from, std::size_t size) {
  auto* out = static_cast<std::uint8_t*>(to);
  const auto* in = static_cast<const std::uint8_t*>(from);
  if (size >= 16 && size <= 32) {
    std::memcpy(out, in, 16);
    std::memcpy(out + size - 16, in + size - 16, 16);
  } else if (size >= 8 && size < 16) {
    std::memcpy(out, in, 8);
    std::memcpy(out + size - 8, in + size - 8, 8);
  } else {
    std::memcpy(out, in, size);
  }
}

inline PageKind page_kind(const std::uint8_t* p) { return static_cast<PageKind>(p[0]); }
inline int page_level(const std::uint8_t* p) { return p[1]; }
inline int page_count(const std::uint8_t* p) { return load_u16(p + 2); }
inline std::uint32_t page_link(const std::uint8_t* p) { return load_u32(p + 8); }

inline void set_page_header(std::uint8_t* p, PageKind kind, int level, int count,
                            std::uint32_t link) {
  p[0] = kind;
  p[1] = static_cast<std::uint8_t>(level);
  store_u16(p + 2, static_cast<std::uint16_t>(count));
  store_u32(p + 4, 0);
  store_u32(p + 8, link);
  store_u32(p + 12, 0);
}
inline void set_page_count(std::uint8_t* p, int count) {
  store_u16(p + 2, static_cast<std::uint16_t>(count));
}
inline void set_page_link(std::uint8_t* p, std::uint32_t link) { store_u32(p + 8, link); }

inline std::uint8_t* leaf_entry(std::uint8_t* p, const PageFormat& f, int i) {
  return p + kPageHeaderSize + std::ptrdiff_t{i} * f.entry_size;
}
inline const std::uint8_t* leaf_entry(const std::uint8_t* p, const PageFormat& f, int i) {
  return p + kPageHeaderSize + std::ptrdiff_t{i} * f.entry_size;
}
inline int pair_size(const PageFormat& f) { return f.key_size + 4; }
inline const std::uint8_t* separator(const std::uint8_t* p, const PageFormat& f, int i) {
  return p + kPageHeaderSize + std::ptrdiff_t{i} * pair_size(f);
}
inline std::uint8_t* separator(std::uint8_t* p, const PageFormat& f, int i) {
  return p + kPageHeaderSize + std::ptrdiff_t{i} * pair_size(f);
}
inline std::uint32_t child(const std::uint8_t* p, const PageFormat& f, int i) {
  return i == 0 ? page_link(p) : load_u32(separator(p, f, i - 1) + f.key_size);
}
inline void set_child(std::uint8_t* p, const PageFormat& f, int i, std::uint32_t page) {
  if (i == 0) set_page_link(p, page);
  else store_u32(separator(p, f, i - 1) + f.key_size, page);
}

// First entry index whose key is >= key (lower) or > key (upper).
int leaf_lower_bound(const std::uint8_t* p, const PageFormat& f, const std::uint8_t* key);
int leaf_upper_bound(const std::uint8_t* p, const PageFormat& f, const std::uint8_t* key);
// The child whose range holds key: the number of separators <= key.
int branch_route(const std::uint8_t* p, const PageFormat& f, const std::uint8_t* key);

// Puts the page's CRC in place before it is written.
void seal_page(std::uint8_t* p, int page_size);
// Whether a page read from disk is whole and well formed: its CRC, kind, count and order, and
// the record numbers of a leaf's entries (1 to 2^31 - 1).
bool page_is_sound(const std::uint8_t* p, const PageFormat& f);

}  // namespace talveron::data
