#include "data/keys/key_build.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "data/byte_order.h"
#include "data/errors.h"
#include "data/layout_signature.h"

namespace talveron::data {

namespace {

constexpr std::size_t kWriteChunk = 1 << 20;  // leaves go out this many bytes at a time

// How many items page i of a level gets, the level holding `items` in `pages` pages: full
// pages, except that the last two share their items when the last would fall below the
// minimum (I6).
int items_in_page(std::uint64_t items, std::uint32_t pages, int capacity, int minimum,
                  std::uint32_t i) {
  if (pages == 1) return static_cast<int>(items);
  int last = static_cast<int>(items - std::uint64_t(pages - 1) * capacity);
  if (last < minimum) {
    int both = capacity + last;
    if (i == pages - 2) return (both + 1) / 2;
    if (i == pages - 1) return both - (both + 1) / 2;
  } else if (i == pages - 1) {
    return last;
  }
  return capacity;
}

}  // namespace

void fold_key_value(const FileDecl& decl, int key, const char* record, std::uint8_t* out) {
  for (int field_index : decl.keys[key].components) {
    const FieldDecl& field = decl.fields[field_index];
    for (int i = 0; i < field.width; ++i) {
      *out++ = static_cast<std::uint8_t>(fold_case(record[field.offset + i]));
    }
  }
}

KeyFileHeader new_key_header(const FileDecl& decl, int key, int page_size, std::uint64_t stamp,
                             std::uint32_t session) {
  KeyFileHeader header;
  header.key_length = key_length(decl, key);
  header.record_length = decl.record_length;
  int key_size = header.key_length + 4;
  header.page_size = choose_page_size(page_size, key_size, key_size + decl.record_length);
  header.stamp = stamp;
  header.session = session;
  header.unique = decl.keys[key].unique;
  header.signature = key_signature(decl, key);
  return header;
}

// One level of the tree being written: its pages are first_page, first_page + 1, ..., and
// they hold `items` in all (entries in the leaves, children in the branches).
struct KeyFileWriter::Level {
  std::uint64_t items = 0;
  std::uint32_t pages = 0;
  std::uint32_t first_page = 0;
  int capacity = 0;
  int minimum = 0;
  std::uint32_t page_index = 0;           // the page being filled, from 0
  int filled = 0;                         // items it holds so far
  int planned = 0;                        // items it gets
  std::uint8_t* page = nullptr;           // the page being filled
  std::vector<std::uint8_t> branch_page;  // branches: the page's bytes
  std::vector<std::uint8_t> first_key;    // the first key under the page
};

KeyFileWriter::KeyFileWriter(File& file, const KeyFileHeader& header, std::uint64_t entry_count)
    : file_(file),
      header_(header),
      format_(page_format(header.page_size, header.key_length + 4,
                          header.key_length + 4 + header.record_length)),
      entry_count_(entry_count) {
  // The shape follows from the count: each level's pages, and the level above them, up to a
  // level of one page, the root. Pages are numbered level by level from the leaves up.
  std::uint64_t items = entry_count;
  std::uint32_t first_page = 1;
  int capacity = format_.leaf_capacity;
  int minimum = format_.leaf_min();
  for (;;) {
    Level level;
    level.items = items;
    level.pages =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (items + capacity - 1) / capacity));
    level.first_page = first_page;
    level.capacity = capacity;
    level.minimum = minimum;
    level.first_key.resize(format_.key_size);
    levels_.push_back(std::move(level));
    const Level& made = levels_.back();
    if (made.pages == 1) break;
    items = made.pages;
    first_page += made.pages;
    capacity = format_.branch_capacity + 1;
    minimum = format_.branch_min() + 1;
  }
  for (std::size_t i = 1; i < levels_.size(); ++i) {
    levels_[i].branch_page.resize(format_.page_size);
    levels_[i].page = levels_[i].branch_page.data();
  }
  // A small key needs no more than its leaves.
  std::size_t leaf_pages =
      std::clamp<std::size_t>(kWriteChunk / format_.page_size, 1, levels_[0].pages);
  leaves_.resize(leaf_pages * format_.page_size);
  leaves_offset_ = key_pages_offset(format_.page_size);
}

KeyFileWriter::~KeyFileWriter() = default;

Status KeyFileWriter::add(const std::uint8_t* entry) {
  if (added_ == entry_count_) return miscount();
  Level& leaf = levels_[0];
  if (leaf.filled == 0) {
    if (leaves_used_ == leaves_.size()) {
      if (Status e = flush_leaves()) return e;
    }
    leaf.page = leaves_.data() + leaves_used_;
    std::memset(leaf.page, 0, format_.page_size);
    leaf.planned =
        items_in_page(leaf.items, leaf.pages, leaf.capacity, leaf.minimum, leaf.page_index);
    std::memcpy(leaf.first_key.data(), entry, format_.key_size);
  }
  std::memcpy(leaf_entry(leaf.page, format_, leaf.filled), entry, format_.entry_size);
  ++leaf.filled;
  ++added_;
  return leaf.filled == leaf.planned ? close_leaf() : Status{};
}

// The leaf being filled is complete: it joins the write buffer and its parent.
// A count of entries that is not the one announced: a fault of the caller.
Status KeyFileWriter::miscount() const {
  return Status(error::kIoError, "a key file got another number of entries than announced");
}

Status KeyFileWriter::close_leaf() {
  Level& leaf = levels_[0];
  std::uint32_t page_no = leaf.first_page + leaf.page_index;
  std::uint32_t link = leaf.page_index + 1 < leaf.pages ? page_no + 1 : 0;  // I5
  set_page_header(leaf.page, kLeafPage, 0, leaf.filled, link);
  seal_page(leaf.page, format_.page_size);
  leaves_used_ += format_.page_size;
  ++leaf.page_index;
  leaf.filled = 0;
  return levels_.size() > 1 ? add_child(1, leaf.first_key.data(), page_no) : Status{};
}

// Gives a branch of the level its next child, whose subtree begins with first_key.
Status KeyFileWriter::add_child(int level, const std::uint8_t* first_key, std::uint32_t page_no) {
  Level& l = levels_[level];
  if (l.filled == 0) {
    std::memset(l.page, 0, format_.page_size);
    l.planned = items_in_page(l.items, l.pages, l.capacity, l.minimum, l.page_index);
    std::memcpy(l.first_key.data(), first_key, format_.key_size);
    set_page_link(l.page, page_no);  // child 0
  } else {
    std::uint8_t* s = separator(l.page, format_, l.filled - 1);
    std::memcpy(s, first_key, format_.key_size);
    store_u32(s + format_.key_size, page_no);
  }
  ++l.filled;
  return l.filled == l.planned ? close_page(level) : Status{};
}

// The branch being filled at the level is complete: it is written at its place and joins its
// parent.
Status KeyFileWriter::close_page(int level) {
  Level& l = levels_[level];
  std::uint32_t page_no = l.first_page + l.page_index;
  set_page_header(l.page, kBranchPage, level, l.filled - 1, page_link(l.page));
  seal_page(l.page, format_.page_size);
  std::uint64_t offset =
      key_pages_offset(format_.page_size) + std::uint64_t(page_no - 1) * format_.page_size;
  if (Status s = file_.write_at(offset, {l.page, std::size_t(format_.page_size)}); !s.ok()) {
    return s;
  }
  ++l.page_index;
  l.filled = 0;
  bool root = static_cast<std::size_t>(level) + 1 == levels_.size();
  return root ? Status{} : add_child(level + 1, l.first_key.data(), page_no);
}

Status KeyFileWriter::flush_leaves() {
  if (leaves_used_ == 0) return {};
  Status s = file_.write_at(leaves_offset_, {leaves_.data(), leaves_used_});
  if (!s.ok()) return s;
  leaves_offset_ += leaves_used_;
  leaves_used_ = 0;
  return {};
}

Status KeyFileWriter::finish() {
  if (added_ != entry_count_) return miscount();
  if (entry_count_ == 0) {  // a lone empty root leaf
    Level& leaf = levels_[0];
    leaf.page = leaves_.data();
    std::memset(leaf.page, 0, format_.page_size);
    if (Status e = close_leaf()) return e;
  }
  if (Status e = flush_leaves()) return e;
  const Level& root = levels_.back();
  header_.meta = {.root = root.first_page,
                  .height = static_cast<std::uint32_t>(levels_.size()),
                  .page_count = root.first_page,
                  .free_head = 0,
                  .entry_count = entry_count_};
  std::vector<std::uint8_t> head = encode_key_header(header_);
  head.resize(key_pages_offset(format_.page_size), 0);
  if (Status s = file_.write_at(0, head); !s.ok()) return s;
  if (Status s = file_.sync(); !s.ok()) return s;
  return {};
}

KeySetBuilder::KeySetBuilder(FileSystem& fs, const FileDecl& decl, std::size_t memory,
                             const std::string& run_suffix)
    : decl_(decl) {
  const int keys = static_cast<int>(decl.keys.size());
  auto entry_size = [&](int key) { return key_length(decl, key) + 4 + decl.record_length; };
  // Shares in proportion to what an entry of each key takes: every sort then holds as many
  // entries per run.
  std::size_t all = 0;
  int largest = 0;
  for (int k = 0; k < keys; ++k) {
    key_lengths_.push_back(key_length(decl, k));
    all += EntrySorter::memory_per_entry(entry_size(k));
    largest = std::max(largest, entry_size(k));
  }
  for (int k = 0; k < keys; ++k) {
    std::size_t share = all == 0 ? 0 : memory / all * EntrySorter::memory_per_entry(entry_size(k));
    sorters_.push_back(std::make_unique<EntrySorter>(
        fs, key_file_name(decl, k) + run_suffix, entry_size(k), key_length(decl, k) + 4, share));
  }
  entry_.resize(largest);
}

Status KeySetBuilder::add(const char* record, std::int32_t number) {
  for (int k = 0; k < static_cast<int>(sorters_.size()); ++k) {
    int length = key_lengths_[k];
    fold_key_value(decl_, k, record, entry_.data());
    store_be32(entry_.data() + length, static_cast<std::uint32_t>(number));
    std::memcpy(entry_.data() + length + 4, record, decl_.record_length);
    if (Status e = sorters_[k]->add(entry_.data())) return e;
  }
  ++records_;
  return {};
}

Status KeySetBuilder::write_key_file(int key, File& file, const KeyFileHeader& header) {
  EntrySorter& sorter = *sorters_[key];
  if (Status e = sorter.finish()) return e;
  KeyFileWriter writer(file, header, sorter.size());
  const bool unique = decl_.keys[key].unique;
  const int length = key_lengths_[key];
  std::vector<std::uint8_t> previous(length);  // the key value of the entry before
  bool first = true;
  for (;;) {
    const std::uint8_t* entry = nullptr;
    if (Status e = sorter.next(entry)) return e;
    if (!entry) break;
    if (unique) {
      // Entries with equal values sort next to each other.
      if (!first && std::memcmp(previous.data(), entry, length) == 0) {
        return Status(error::kCreatesDuplicateKey,
                      key_file_name(decl_, key) + ": two records share a value of this unique key");
      }
      std::memcpy(previous.data(), entry, length);
      first = false;
    }
    if (Status e = writer.add(entry)) return e;
  }
  return writer.finish();
}

Status KeySetBuilder::compare_key(int key, KeyTree& tree, std::vector<std::string>& tree_problems,
                                  KeyComparison& result) {
  result = {};
  EntrySorter& sorter = *sorters_[key];
  Status failure = sorter.finish();
  result.record_entries = sorter.size();
  const bool unique = decl_.keys[key].unique;
  const int length = key_lengths_[key];
  const int e_size = tree.format().entry_size;
  std::vector<std::uint8_t> previous(length);
  std::uint64_t pulled = 0;
  // The next expected entry, null at the end or after a failed read.
  auto next_expected = [&]() -> const std::uint8_t* {
    const std::uint8_t* entry = nullptr;
    if (!failure) failure = sorter.next(entry);
    if (!entry) return nullptr;
    if (unique) {
      if (pulled > 0 && std::memcmp(previous.data(), entry, length) == 0) {
        result.equal_key_values = true;
      }
      std::memcpy(previous.data(), entry, length);
    }
    ++pulled;
    return entry;
  };
  tree.check(tree_problems, [&](const std::uint8_t* entry) {
    const std::uint8_t* expected = next_expected();
    if (result.first_difference == 0 && !failure &&
        (!expected || std::memcmp(entry, expected, e_size) != 0)) {
      result.first_difference = result.tree_entries + 1;
    }
    ++result.tree_entries;
    result.highest_number =
        std::max(result.highest_number, static_cast<std::int32_t>(load_be32(entry + length)));
  });
  while (next_expected()) {
  }
  return failure;
}

}  // namespace talveron::data
