/*
 * Works out how many entries and separators fit in a page, searches inside a single page, and
 * seals and verifies its bytes. The binary searches rely on the strict order that page_is_sound
 * tests, and every count and offset comes from one PageFormat. A page has to be sealed after its
 * last change, or the check fails when it is read back.
 */
#include "data/keys/key_page.h"

#include "data/crc32.h"

namespace talveron::data {

namespace {

// The sum covers bytes 0 to 3 and then 8 to the end, so the stored CRC does not affect its own
// value.
std::uint32_t page_crc(const std::uint8_t* p, int page_size) {
  std::uint32_t crc = crc32c({p, 4});
  return crc32c({p + 8, std::size_t(page_size) - 8}, crc);
}

int leaf_capacity(int page_size, int entry_size) {
  return (page_size - kPageHeaderSize) / entry_size;
}
// Child 0 sits in the header's link, so only pairs take room: 128-byte pages with 10-byte keys
// hold (128 - 16) / 14 = 8 separators and 9 children.
int branch_capacity(int page_size, int key_size) {
  return (page_size - kPageHeaderSize) / (key_size + 4);
}

}  // namespace

bool page_size_fits(int page_size, int key_size, int entry_size) {
  bool power_of_two = page_size > 0 && (page_size & (page_size - 1)) == 0;
  // A key needs at least one byte before its four-byte record number. Room for three keeps
  // leaf_min and branch_min at 1 or more.
  return power_of_two && page_size >= kMinPageSize && page_size <= kMaxPageSize && key_size > 4 &&
         entry_size >= key_size && leaf_capacity(page_size, entry_size) >= 3 &&
         branch_capacity(page_size, key_size) >= 3;
}

// Doubling from 128 keeps a power of two: a request for 1000 gives 1024. Growth stops at
// kMaxPageSize even if the sizes do not fit there.
int choose_page_size(int requested, int key_size, int entry_size) {
  int size = kMinPageSize;
  while (size < requested && size < kMaxPageSize) size *= 2;
  while (!page_size_fits(size, key_size, entry_size) && size < kMaxPageSize) size *= 2;
  return size;
}

PageFormat page_format(int page_size, int key_size, int entry_size) {
  return {page_size, key_size, entry_size, leaf_capacity(page_size, entry_size),
          branch_capacity(page_size, key_size)};
}

int leaf_lower_bound(const std::uint8_t* p, const PageFormat& f, const std::uint8_t* key) {
  int lo = 0, hi = page_count(p);
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (compare_keys(leaf_entry(p, f, mid), key, f) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// One less than the result is the last entry <= key, or -1 when there is none.
int leaf_upper_bound(const std::uint8_t* p, const PageFormat& f, const std::uint8_t* key) {
  int lo = 0, hi = page_count(p);
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (compare_keys(leaf_entry(p, f, mid), key, f) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

int branch_route(const std::uint8_t* p, const PageFormat& f, const std::uint8_t* key) {
  int lo = 0, hi = page_count(p);
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    // An equal key goes right, since a separator is the lower bound of the child after it: with
    // separators 10 and 20, key 20 routes to child 2.
    if (compare_keys(separator(p, f, mid), key, f) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

void seal_page(std::uint8_t* p, int page_size) { store_u32(p + 4, page_crc(p, page_size)); }

bool page_is_sound(const std::uint8_t* p, const PageFormat& f) {
  if (load_u32(p + 4) != page_crc(p, f.page_size)) return false;
  int count = page_count(p);
  switch (page_kind(p)) {
    case kLeafPage:
      // The count is bounded before the loops so that they stay inside the page.
      if (page_level(p) != 0 || count > f.leaf_capacity) return false;
      for (int i = 0; i < count; ++i) {
        const std::uint32_t number = load_be32(leaf_entry(p, f, i) + f.key_size - 4);
        if (number == 0 || number > std::uint32_t{INT32_MAX}) return false;
        if (i > 0 && compare_keys(leaf_entry(p, f, i - 1), leaf_entry(p, f, i), f) >= 0) {
          return false;
        }
      }
      return true;
    case kBranchPage:
      if (page_level(p) == 0 || count > f.branch_capacity) return false;
      for (int i = 1; i < count; ++i) {
        if (compare_keys(separator(p, f, i - 1), separator(p, f, i), f) >= 0) {
          return false;
        }
      }
      // A branch has one more child than separators, hence <=.
      for (int i = 0; i <= count; ++i) {
        if (child(p, f, i) == 0) return false;
      }
      return true;
    case kFreePage:
      return true;
  }
  return false;
}

}  // namespace talveron::data
