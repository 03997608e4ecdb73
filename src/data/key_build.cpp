/*
 * Builds a whole key file bottom-up from records, without inserting keys one by one.
 * sort_entries() makes an entry of folded key, record number and record for each live record and
 * sorts them; has_equal_key_values() can then look for duplicates, which relies on that order.
 * write_key_file() takes the sorted entries with a header from new_key_header(), packs leaves and
 * then branch levels in page order, and writes the header once the root is known.
 */
#include "data/key_build.h"

#include <algorithm>
#include <cstring>

#include "data/byte_order.h"
#include "data/key_page.h"
#include "data/layout_signature.h"

namespace talveron::data {

namespace {

constexpr std::size_t kWriteChunk = 1 << 20;

// Appends pages to a file in large writes.
class SequentialWriter {
 public:
  SequentialWriter(File& file, std::uint64_t offset) : file_(file), offset_(offset) {
    buffer_.reserve(kWriteChunk);
  }
  int append(const std::uint8_t* bytes, std::size_t length) {
    buffer_.insert(buffer_.end(), bytes, bytes + length);
    return buffer_.size() >= kWriteChunk ? flush() : 0;
  }
  int flush() {
    if (buffer_.empty()) return 0;
    IoStatus s = file_.write_at(offset_, buffer_);
    if (!s.ok()) return s.error;
    offset_ += buffer_.size();
    buffer_.clear();
    return 0;
  }

 private:
  File& file_;
  std::uint64_t offset_;
  std::vector<std::uint8_t> buffer_;
};

// How many items each page of a level gets: full pages, except that the last two share
// their items when the last would fall below the minimum (I6).
std::vector<int> spread(std::size_t items, int capacity, int minimum) {
  std::size_t pages = std::max<std::size_t>(1, (items + capacity - 1) / capacity);
  std::vector<int> counts(pages, capacity);
  int last = static_cast<int>(items - (pages - 1) * capacity);
  counts.back() = last;
  if (pages >= 2 && last < minimum) {
    int both = capacity + last;
    counts[pages - 2] = (both + 1) / 2;
    counts[pages - 1] = both - (both + 1) / 2;
  }
  return counts;
}

// Eight bytes of a key from offset at as a big-endian number, zeros past its end.
std::uint64_t word_of(const std::uint8_t* key, int key_size, int at) {
  std::uint64_t word = 0;
  for (int i = at; i < at + 8; ++i) word = word << 8 | (i < key_size ? key[i] : 0);
  return word;
}

}  // namespace

// Writes the key's fields one after another in component order, not record order, and out must
// have room for all their widths. Only ASCII a to z change, so keys differing only in that case
// become equal; other bytes are copied as they are.
void fold_key_value(const FileDecl& decl, int key, const char* record, std::uint8_t* out) {
  for (int field_index : decl.keys[key].components) {
    const FieldDecl& field = decl.fields[field_index];
    for (int i = 0; i < field.width; ++i) {
      auto c = static_cast<std::uint8_t>(record[field.offset + i]);
      *out++ = (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
    }
  }
}

SortedEntries sort_entries(const FileDecl& decl, int key, const LiveRecords& records) {
  SortedEntries entries;
  int length = key_length(decl, key);
  // The four extra bytes hold the record number. It is stored big-endian after the value, so
  // records with equal values sort by number and their full keys still differ.
  entries.key_size = length + 4;
  entries.entry_size = entries.key_size + decl.record_length;
  const int k_size = entries.key_size;
  const int e_size = entries.entry_size;
  std::size_t n = records.size();
  entries.bytes.resize(n * e_size);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t* entry = &entries.bytes[i * e_size];
    fold_key_value(decl, key, records.record(i), entry);
    store_be32(entry + length, static_cast<std::uint32_t>(records.numbers[i]));
    std::memcpy(entry + k_size, records.record(i), decl.record_length);
  }
  // Sort (first sixteen key bytes, index) items: most comparisons end on the integers, and the
  // rest of the key breaks ties. Keys are distinct (I1), so the order is total.
  struct Item {
    std::uint64_t high;
    std::uint64_t low;
    std::uint32_t index;
  };
  std::vector<Item> items(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* k = &entries.bytes[i * e_size];
    items[i] = {word_of(k, k_size, 0), word_of(k, k_size, 8), static_cast<std::uint32_t>(i)};
  }
  const std::uint8_t* base = entries.bytes.data();
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    // The two words already covered the whole key, and the padding is the same for all keys of one
    // size, so the items are equal.
    if (k_size <= 16) return false;
    return std::memcmp(base + std::size_t(a.index) * e_size + 16,
                       base + std::size_t(b.index) * e_size + 16, k_size - 16) < 0;
  });
  // The entries stay where they were built; only this list of indexes is in key order, which saves
  // moving whole records during the sort.
  entries.order.resize(n);
  for (std::size_t i = 0; i < n; ++i) entries.order[i] = items[i].index;
  return entries;
}

// Sorting has put equal values side by side, so comparing neighbours is enough. key_length must
// leave out the four bytes of the record number, which would make equal values look different.
bool has_equal_key_values(const SortedEntries& entries, int key_length) {
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (std::memcmp(entries.at(i - 1), entries.at(i), key_length) == 0) return true;
  }
  return false;
}

// Leaves header.meta for write_key_file() to fill. The key and entry sizes computed here have to
// agree with those of sort_entries(), because the page size is chosen from them.
KeyFileHeader new_key_header(const FileDecl& decl, int key, int page_size, std::uint64_t stamp) {
  KeyFileHeader header;
  header.key_length = key_length(decl, key);
  header.record_length = decl.record_length;
  int key_size = header.key_length + 4;
  header.page_size = choose_page_size(page_size, key_size, key_size + decl.record_length);
  header.stamp = stamp;
  header.unique = decl.keys[key].unique;
  header.signature = key_signature(decl, key);
  return header;
}

int write_key_file(File& file, KeyFileHeader header, const SortedEntries& entries) {
  const PageFormat f = page_format(header.page_size, entries.key_size, entries.entry_size);
  const int e_size = f.entry_size;
  const int k_size = f.key_size;
  SequentialWriter writer(file, key_pages_offset(f.page_size));
  std::vector<std::uint8_t> page(f.page_size);
  // Pages are numbered from 1 in the order they are written, which leaves 0 free to mean no page
  // in a link.
  std::uint32_t next_page = 1;

  // Level 0: the leaves, chained in order (I5).
  std::vector<int> counts = spread(entries.size(), f.leaf_capacity, f.leaf_min());
  std::vector<std::uint8_t> firsts;    // the first key under each page of the level below
  std::vector<std::uint32_t> pages;    // those pages
  std::size_t at = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    std::fill(page.begin(), page.end(), 0);
    // next_page is still this leaf's own number here, and leaves are written consecutively, so the
    // next leaf is next_page + 1; the last one gets 0.
    std::uint32_t link = i + 1 < counts.size() ? next_page + 1 : 0;
    set_page_header(page.data(), kLeafPage, 0, counts[i], link);
    for (int j = 0; j < counts[i]; ++j) {
      std::memcpy(leaf_entry(page.data(), f, j), entries.at(at + j), e_size);
    }
    if (counts[i] > 0) firsts.insert(firsts.end(), entries.at(at), entries.at(at) + k_size);
    else firsts.resize(firsts.size() + k_size, 0);
    at += counts[i];
    pages.push_back(next_page++);
    seal_page(page.data(), f.page_size);
    if (int e = writer.append(page.data(), page.size())) return e;
  }

  // Branch levels, until one page is left: the root.
  int level = 1;
  while (pages.size() > 1) {
    // Counts children, not separators: a branch with n separators has n + 1 children, hence the +
    // 1 on both limits.
    counts = spread(pages.size(), f.branch_capacity + 1, f.branch_min() + 1);
    std::vector<std::uint8_t> level_firsts;
    std::vector<std::uint32_t> level_pages;
    std::size_t first = 0;
    for (int children : counts) {
      std::fill(page.begin(), page.end(), 0);
      // The first child goes in the page header's link and needs no separator. Each later child
      // gets one holding the first key under it, followed by its page number.
      set_page_header(page.data(), kBranchPage, level, children - 1, pages[first]);
      for (int j = 1; j < children; ++j) {
        std::uint8_t* s = separator(page.data(), f, j - 1);
        std::memcpy(s, &firsts[(first + j) * k_size], k_size);
        store_u32(s + k_size, pages[first + j]);
      }
      // The lowest key under a branch is that of its first child, which the next level up will
      // need as a separator.
      level_firsts.insert(level_firsts.end(), &firsts[first * k_size],
                          &firsts[first * k_size] + k_size);
      level_pages.push_back(next_page++);
      first += children;
      seal_page(page.data(), f.page_size);
      if (int e = writer.append(page.data(), page.size())) return e;
    }
    firsts = std::move(level_firsts);
    pages = std::move(level_pages);
    ++level;
  }
  if (int e = writer.flush()) return e;

  // The last page written is the root. Three leaves under one branch are pages 1 to 3 and root 4,
  // with height 2 and page_count 4; an empty file has root 1 and height 1.
  header.meta = {.root = pages[0],
                 .height = static_cast<std::uint32_t>(level),
                 .page_count = next_page - 1,
                 .free_head = 0,
                 .entry_count = entries.size()};
  std::vector<std::uint8_t> head = encode_key_header(header);
  // Zeros fill the space up to the first page, so the header area is written in full. The one sync
  // after it covers pages and header together.
  head.resize(key_pages_offset(f.page_size), 0);
  if (IoStatus s = file.write_at(0, head); !s.ok()) return s.error;
  if (IoStatus s = file.sync(); !s.ok()) return s.error;
  return 0;
}

}  // namespace talveron::data
