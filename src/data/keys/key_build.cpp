#include "data/keys/key_build.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "data/byte_order.h"
#include "data/errors.h"
#include "data/layout_signature.h"

namespace talveron::data {

namespace {

constexpr std::size_t kWriteChunk = 1 << 20;  // leaves go out this many bytes at a time
// KeySorting::kConcurrent: batches in the ring, and the bytes of one at the most (a lock and a
// wake-up per batch and key are nothing beside sorting its records). The ring takes a quarter of
// the memory: while one key's thread sorts a run, the others and add() go on through the ring,
// rather than wait for it with a processor idle.
constexpr std::size_t kBatches = 128;  // at the most; at least 2
constexpr std::size_t kBatchBytes = 256 << 10;
constexpr std::size_t kRingShare = 4;  // the ring's part of the memory: one in this many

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

// Each byte folded as fold_case() folds it.
constexpr std::array<std::uint8_t, 256> kFolded = [] {
  std::array<std::uint8_t, 256> folded{};
  for (int b = 0; b < 256; ++b) {
    folded[b] = static_cast<std::uint8_t>(fold_case(static_cast<char>(b)));
  }
  return folded;
}();

// Eight bytes folded as fold_case() folds each: a-z (and no byte of 0x80 or more) lose 0x20.
// No byte carries into the next, so the bytes' order in the word does not matter.
std::uint64_t fold_word(std::uint64_t word) {
  constexpr std::uint64_t kEach = 0x0101010101010101;
  const std::uint64_t low7 = word & (0x7F * kEach);
  const std::uint64_t from_a = low7 + (0x80 - 'a') * kEach;      // top bit: at least 'a'
  const std::uint64_t past_z = low7 + (0x80 - 'z' - 1) * kEach;  // top bit: beyond 'z'
  const std::uint64_t lower = from_a & ~past_z & ~word & (0x80 * kEach);
  return word - (lower >> 2);
}

// n bytes of in, folded, to out: a word at a time, the last word ending with the bytes (folding
// again some that the one before folded already).
void fold_bytes(const char* in, int n, std::uint8_t* out) {
  if (n < 8) {
    for (int i = 0; i < n; ++i) out[i] = kFolded[static_cast<std::uint8_t>(in[i])];
    return;
  }
  for (int at = 0; at < n; at += 8) {
    const int word_at = std::min(at, n - 8);
    std::uint64_t word;
    std::memcpy(&word, in + word_at, 8);
    word = fold_word(word);
    std::memcpy(out + word_at, &word, 8);
  }
}

}  // namespace

void fold_key_value(const FileDecl& decl, int key, const char* record, std::uint8_t* out) {
  for (int field_index : decl.keys[key].components) {
    const FieldDecl& field = decl.fields[field_index];
    fold_bytes(record + field.offset, field.width, out);
    out += field.width;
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

// The records that add() took and not every key's thread has sorted in yet: a ring of batches.
// add() fills one and hands it over to the threads, each of which sorts every record of it into
// its key; a batch is filled again once every thread is done with it. add() waits only when the
// whole ring is still being read. The threads start with the first batch handed over.
class KeySetBuilder::Handover {
 public:
  Handover(KeySetBuilder& builder, std::size_t batches, std::size_t batch_records);
  ~Handover();  // stops the threads without sorting the rest
  Handover(const Handover&) = delete;
  Handover& operator=(const Handover&) = delete;

  // Copies the record into the batch being filled. Returns (or throws) what failed in a thread.
  Status add(const char* record, std::int32_t number);
  // Hands over the rest and waits until the threads have sorted everything and ended.
  Status finish();

 private:
  struct Batch {
    std::unique_ptr<std::uint8_t[]> items;  // of each record, its number and then its bytes
    std::size_t count = 0;
    std::size_t unread = 0;  // threads yet to sort it in
  };

  void start_threads();
  void hand_over();
  void sort_handed_over(int key);  // the thread of one key
  Status sort_batch(int key, const Batch& batch);
  void fail(int key, Status status, std::exception_ptr exception);
  Status failure();

  KeySetBuilder& builder_;
  const int keys_;
  const std::size_t item_size_;
  const std::size_t batch_records_;
  std::vector<Batch> ring_;
  std::uint64_t filled_ = 0;  // batches handed over; ring_[filled_ % size] fills now
  bool started_ = false;
  std::vector<int> on_caller_;  // keys whose thread could not start: add() sorts them
  std::vector<std::thread> threads_;

  std::mutex mutex_;                // guards what follows, and the batches' unread
  std::condition_variable handed_;  // a batch was handed over, or the end came
  std::condition_variable read_;    // a batch was read by its last thread
  std::uint64_t handed_count_ = 0;  // filled_, as the threads see it
  bool closing_ = false;            // no batch comes after handed_count_
  bool stopping_ = false;           // the rest is not sorted
  std::vector<Status> failures_;    // of each key
  std::exception_ptr exception_;    // the first one a thread threw
  std::atomic<bool> failed_ = false;
};

KeySetBuilder::Handover::Handover(KeySetBuilder& builder, std::size_t batches,
                                  std::size_t batch_records)
    : builder_(builder),
      keys_(static_cast<int>(builder.sorters_.size())),
      item_size_(4 + std::size_t(builder.decl_.record_length)),
      batch_records_(batch_records),
      ring_(batches),
      failures_(keys_) {
  for (Batch& batch : ring_) batch.items.reset(new std::uint8_t[batch_records_ * item_size_]);
  threads_.reserve(keys_);
}

KeySetBuilder::Handover::~Handover() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  handed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

Status KeySetBuilder::Handover::add(const char* record, std::int32_t number) {
  if (failed_.load(std::memory_order_relaxed)) return failure();
  Batch& batch = ring_[filled_ % ring_.size()];
  std::uint8_t* item = batch.items.get() + batch.count * item_size_;
  std::memcpy(item, &number, 4);
  std::memcpy(item + 4, record, item_size_ - 4);
  if (++batch.count == batch_records_) hand_over();
  return {};
}

Status KeySetBuilder::Handover::finish() {
  Batch& last = ring_[filled_ % ring_.size()];
  if (!started_) {  // fewer records than a batch: not worth a thread
    for (int key = 0; key < keys_ && !failed_; ++key) {
      if (Status e = sort_batch(key, last)) fail(key, e, nullptr);
    }
    last.count = 0;
  } else if (last.count > 0) {
    hand_over();
  }
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  handed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  return failure();
}

void KeySetBuilder::Handover::start_threads() {
  started_ = true;
  for (int key = 0; key < keys_; ++key) {
    try {
      threads_.emplace_back(&Handover::sort_handed_over, this, key);
    } catch (const std::system_error&) {  // no thread to be had: the caller's thread sorts it
      on_caller_.push_back(key);
    } catch (const std::bad_alloc&) {
      on_caller_.push_back(key);
    }
  }
}

void KeySetBuilder::Handover::hand_over() {
  if (!started_) start_threads();
  Batch& batch = ring_[filled_ % ring_.size()];
  for (int key : on_caller_) {
    if (failed_) break;
    if (Status e = sort_batch(key, batch)) fail(key, e, nullptr);
  }
  ++filled_;
  Batch& next = ring_[filled_ % ring_.size()];
  {
    std::unique_lock lock(mutex_);
    batch.unread = threads_.size();
    handed_count_ = filled_;
    handed_.notify_all();
    read_.wait(lock, [&] { return next.unread == 0; });
  }
  next.count = 0;
}

void KeySetBuilder::Handover::sort_handed_over(int key) {
  for (std::uint64_t seq = 0;; ++seq) {
    {
      std::unique_lock lock(mutex_);
      handed_.wait(lock, [&] { return stopping_ || closing_ || handed_count_ > seq; });
      if (stopping_ || handed_count_ <= seq) return;
    }
    Batch& batch = ring_[seq % ring_.size()];
    if (!failed_.load(std::memory_order_relaxed)) {
      try {
        if (Status e = sort_batch(key, batch)) fail(key, e, nullptr);
      } catch (...) {
        fail(key, {}, std::current_exception());
      }
    }
    std::lock_guard lock(mutex_);
    if (--batch.unread == 0) read_.notify_all();
  }
}

Status KeySetBuilder::Handover::sort_batch(int key, const Batch& batch) {
  for (std::size_t i = 0; i < batch.count; ++i) {
    const std::uint8_t* item = batch.items.get() + i * item_size_;
    std::int32_t number;
    std::memcpy(&number, item, 4);
    if (Status e = builder_.add_entry(key, reinterpret_cast<const char*>(item + 4), number))
      return e;
  }
  return {};
}

void KeySetBuilder::Handover::fail(int key, Status status, std::exception_ptr exception) {
  std::lock_guard lock(mutex_);
  if (status.failed() && !failures_[key]) failures_[key] = std::move(status);
  if (exception && !exception_) exception_ = std::move(exception);
  failed_ = true;
}

// What failed first: an exception a thread threw is thrown again here, on the caller's thread.
Status KeySetBuilder::Handover::failure() {
  std::lock_guard lock(mutex_);
  if (exception_) std::rethrow_exception(exception_);
  for (const Status& failure : failures_) {
    if (failure.failed()) return failure;
  }
  return {};
}

KeySetBuilder::KeySetBuilder(FileSystem& fs, const FileDecl& decl, std::size_t memory,
                             const std::string& run_suffix, KeySorting sorting)
    : decl_(decl) {
  const int keys = static_cast<int>(decl.keys.size());
  auto entry_size = [&](int key) { return key_length(decl, key) + 4 + decl.record_length; };
  std::size_t batch_records = 0;
  std::size_t batches = 0;
  if (sorting == KeySorting::kConcurrent && keys > 0) {
    const std::size_t item_size = 4 + std::size_t(decl.record_length);
    const std::size_t ring_bytes = memory / kRingShare;
    batch_records =
        std::max<std::size_t>(1, std::min(kBatchBytes, ring_bytes / kBatches) / item_size);
    batches = std::clamp<std::size_t>(ring_bytes / (batch_records * item_size), 2, kBatches);
    memory -= std::min(memory, batches * batch_records * item_size);
  }
  // Shares in proportion to what an entry of each key takes: every sort then holds as many
  // entries per run.
  std::size_t all = 0;
  for (int k = 0; k < keys; ++k) {
    key_lengths_.push_back(key_length(decl, k));
    all += EntrySorter::memory_per_entry(entry_size(k));
  }
  for (int k = 0; k < keys; ++k) {
    std::size_t share = all == 0 ? 0 : memory / all * EntrySorter::memory_per_entry(entry_size(k));
    sorters_.push_back(std::make_unique<EntrySorter>(
        fs, key_file_name(decl, k) + run_suffix, entry_size(k), key_length(decl, k) + 4, share));
  }
  if (batch_records > 0) handover_ = std::make_unique<Handover>(*this, batches, batch_records);
}

KeySetBuilder::~KeySetBuilder() = default;

Status KeySetBuilder::add(const char* record, std::int32_t number) {
  if (handover_) {
    if (Status e = handover_->add(record, number)) return e;
  } else {
    for (int k = 0; k < static_cast<int>(sorters_.size()); ++k) {
      if (Status e = add_entry(k, record, number)) return e;
    }
  }
  ++records_;
  return {};
}

Status KeySetBuilder::add_entry(int key, const char* record, std::int32_t number) {
  return sorters_[key]->add_made([&](std::uint8_t* entry) {
    const int length = key_lengths_[key];
    fold_key_value(decl_, key, record, entry);
    store_be32(entry + length, static_cast<std::uint32_t>(number));
    std::memcpy(entry + length + 4, record, decl_.record_length);
  });
}

// The handover stays after a failure, so that every later call returns that failure again.
Status KeySetBuilder::finish_adding() {
  if (!handover_) return {};
  if (Status e = handover_->finish()) return e;
  handover_.reset();
  return {};
}

Status KeySetBuilder::write_key_file(int key, File& file, const KeyFileHeader& header) {
  if (Status e = finish_adding()) return e;
  return write_sorted_key(key, file, header);
}

Status KeySetBuilder::write_key_files(std::span<File* const> files,
                                      std::span<const KeyFileHeader> headers) {
  const int keys = static_cast<int>(sorters_.size());
  if (!handover_) {
    for (int key = 0; key < keys; ++key) {
      if (Status e = write_key_file(key, *files[key], headers[key])) return e;
    }
    return {};
  }
  if (Status e = finish_adding()) return e;
  std::vector<Status> results(keys);
  std::vector<std::exception_ptr> exceptions(keys);
  auto write = [&](int key) {
    try {
      results[key] = write_sorted_key(key, *files[key], headers[key]);
    } catch (...) {
      exceptions[key] = std::current_exception();
    }
  };
  // The caller's thread writes key 0, and every key whose own thread cannot start.
  std::vector<std::thread> threads;
  threads.reserve(keys);
  std::vector<int> on_caller;
  for (int key = 0; key < keys; ++key) {
    try {
      if (key > 0) {
        threads.emplace_back(write, key);
        continue;
      }
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    on_caller.push_back(key);
  }
  for (int key : on_caller) write(key);
  for (std::thread& thread : threads) thread.join();
  for (int key = 0; key < keys; ++key) {
    if (exceptions[key]) std::rethrow_exception(exceptions[key]);
    if (results[key].failed()) return results[key];
  }
  return {};
}

Status KeySetBuilder::write_sorted_key(int key, File& file, const KeyFileHeader& header) {
  if (!sorters_[key]) {
    return Status(error::kIoError, key_file_name(decl_, key) + ": the key was written already");
  }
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
  // Read to its end: its memory and run file go now, while the other keys are still at work,
  // rather than with the builder.
  sorters_[key].reset();
  return writer.finish();
}

Status KeySetBuilder::compare_key(int key, KeyTree& tree, std::vector<std::string>& tree_problems,
                                  KeyComparison& result) {
  result = {};
  if (Status e = finish_adding()) return e;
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
