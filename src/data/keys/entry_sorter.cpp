#include "data/keys/entry_sorter.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

namespace talveron::data {

namespace {

constexpr std::size_t kStageBytes = 256 << 10;    // one write to the run file
constexpr std::size_t kMinSliceBytes = 32 << 10;  // one read of a run, at the least
constexpr std::size_t kMinCapacity = 4;           // entries the buffer holds, at the least

// Eight bytes as a big-endian number: two such numbers compare as the bytes do under memcmp.
std::uint64_t load_be64(const std::uint8_t* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

}  // namespace

std::size_t EntrySorter::memory_per_entry(int entry_size) {
  return std::size_t(entry_size) + sizeof(SortItem);
}

EntrySorter::EntrySorter(FileSystem& fs, std::string run_name, int entry_size, int key_size,
                         std::size_t budget)
    : fs_(fs), run_name_(std::move(run_name)), entry_size_(entry_size), key_size_(key_size) {
  const std::size_t e_size = std::size_t(entry_size);
  stage_entries_ = std::max<std::size_t>(1, std::min(kStageBytes, budget / 8) / e_size);
  std::size_t rest = budget > stage_entries_ * e_size ? budget - stage_entries_ * e_size : 0;
  capacity_ = std::clamp<std::size_t>(rest / memory_per_entry(entry_size), kMinCapacity,
                                      std::numeric_limits<std::uint32_t>::max());
  // The final merge gives each run an equal slice of the buffer; a slice below this minimum
  // would make the reads too small, so more runs than fan_in_ are first merged into fewer.
  std::size_t min_slice = std::clamp<std::size_t>(kMinSliceBytes / e_size, 1, capacity_ / 2);
  fan_in_ = capacity_ / min_slice;

  // Not zeroed: the pages are touched only as entries fill them.
  buffer_.reset(new std::uint8_t[capacity_ * e_size]);
  items_.reset(new SortItem[capacity_]);
  stage_.reset(new std::uint8_t[stage_entries_ * e_size]);
  cursors_.reserve(fan_in_);
  heap_.reserve(fan_in_);
}

EntrySorter::~EntrySorter() {
  if (run_file_) {
    run_file_.reset();
    fs_.remove_scratch(run_name_);
  }
}

// The key's first sixteen bytes, zeros past its end.
EntrySorter::Prefix EntrySorter::prefix_of(const std::uint8_t* key) const {
  if (key_size_ >= 16) return {load_be64(key), load_be64(key + 8)};
  std::uint8_t padded[16] = {};
  std::memcpy(padded, key, std::size_t(key_size_));
  return {load_be64(padded), load_be64(padded + 8)};
}

// Whether key a is below key b, both longer than sixteen bytes and equal in their first
// sixteen: word by word, the last word ending with the key, so that it may take again bytes
// already found equal.
bool EntrySorter::rest_less(const std::uint8_t* a, const std::uint8_t* b) const {
  for (int at = 16; at < key_size_; at += 8) {
    const int word_at = std::min(at, key_size_ - 8);
    const std::uint64_t x = load_be64(a + word_at), y = load_be64(b + word_at);
    if (x != y) return x < y;
  }
  return false;
}

bool EntrySorter::less(const SortItem& a, const SortItem& b) const {
  if (a.prefix.high != b.prefix.high) return a.prefix.high < b.prefix.high;
  if (a.prefix.low != b.prefix.low) return a.prefix.low < b.prefix.low;
  if (key_size_ <= 16) return false;
  const std::uint8_t* base = buffer_.get();
  return rest_less(base + std::size_t(a.index) * entry_size_,
                   base + std::size_t(b.index) * entry_size_);
}

bool EntrySorter::less(const HeapItem& a, const HeapItem& b) const {
  if (a.prefix.high != b.prefix.high) return a.prefix.high < b.prefix.high;
  if (a.prefix.low != b.prefix.low) return a.prefix.low < b.prefix.low;
  if (key_size_ <= 16) return false;
  return rest_less(current(a.run), current(b.run));
}

// A call the sort's phase does not allow: a fault of its caller.
Status EntrySorter::out_of_turn() const {
  return Status(error::kIoError, run_name_ + ": the entries were sorted out of turn");
}

const std::uint8_t* EntrySorter::current(std::uint32_t run) const {
  const RunCursor& c = cursors_[run];
  return c.slice + c.at * entry_size_;
}

Status EntrySorter::add(const std::uint8_t* entry) {
  return add_made([&](std::uint8_t* to) { std::memcpy(to, entry, entry_size_); });
}

// Before an entry is added: spills a full buffer.
Status EntrySorter::make_room() {
  if (failure_) return failure_;
  if (phase_ != Phase::kAdding) return out_of_turn();
  if (buffered_ == capacity_) {
    if (Status e = spill()) return failure_ = e;
  }
  return {};
}

// The entry now in the buffer's next place gets its sort item at once, while it is at hand.
void EntrySorter::take(const std::uint8_t* entry) {
  items_[buffered_] = {prefix_of(entry), static_cast<std::uint32_t>(buffered_)};
  ++buffered_;
  ++added_;
}

Status EntrySorter::finish() {
  if (failure_) return failure_;
  if (phase_ != Phase::kAdding) return out_of_turn();
  if (runs_.empty()) {
    sort_buffer();
    read_at_ = 0;
    phase_ = Phase::kFromBuffer;
    return {};
  }
  if (buffered_ > 0) {
    if (Status e = spill()) return failure_ = e;
  }
  // Merge the oldest runs into one until a single merge can read the rest.
  while (runs_.size() > fan_in_) {
    if (Status e = merge_into_new_run(std::min(fan_in_, runs_.size() - fan_in_ + 1))) {
      return failure_ = e;
    }
  }
  if (Status e = start_merge(0, runs_.size(), capacity_ / runs_.size())) return failure_ = e;
  phase_ = Phase::kMerging;
  return {};
}

Status EntrySorter::next(const std::uint8_t*& entry) {
  entry = nullptr;
  if (failure_) return failure_;
  switch (phase_) {
    case Phase::kAdding:
      return out_of_turn();
    case Phase::kFromBuffer:
      if (read_at_ < buffered_) {
        entry = buffer_.get() + std::size_t(items_[read_at_++].index) * entry_size_;
      }
      return {};
    case Phase::kMerging:
      if (Status e = merge_next(entry)) return failure_ = e;
      return {};
  }
  return out_of_turn();
}

// The one place the run file is opened.
Status EntrySorter::open_run_file() {
  auto opened = fs_.create_scratch(run_name_);
  if (!opened.ok()) return opened.status;
  run_file_ = std::move(opened.value);
  run_file_end_ = 0;
  return {};
}

void EntrySorter::sort_buffer() {
  SortItem* items = items_.get();
  std::sort(items, items + buffered_,
            [this](const SortItem& a, const SortItem& b) { return less(a, b); });
}

// Sorts the buffer and appends it to the run file as one more run.
Status EntrySorter::spill() {
  if (!run_file_) {
    if (Status e = open_run_file()) return e;
  }
  sort_buffer();
  Run run{run_file_end_, buffered_};
  std::size_t staged = 0;
  for (std::size_t i = 0; i < buffered_; ++i) {
    std::memcpy(stage_.get() + staged * entry_size_,
                buffer_.get() + std::size_t(items_[i].index) * entry_size_, entry_size_);
    if (++staged == stage_entries_) {
      if (Status e = write_staged(staged * entry_size_)) return e;
      staged = 0;
    }
  }
  if (Status e = write_staged(staged * entry_size_)) return e;
  runs_.push_back(run);
  ++runs_written_;
  buffered_ = 0;
  return {};
}

Status EntrySorter::write_staged(std::size_t bytes) {
  if (bytes == 0) return {};
  Status s = run_file_->write_at(run_file_end_, {stage_.get(), bytes});
  if (!s.ok()) return s;
  run_file_end_ += bytes;
  return {};
}

// Readies a merge of runs [first, first + run_count), each read through a slice of
// slice_entries entries of the buffer.
Status EntrySorter::start_merge(std::size_t first, std::size_t run_count,
                                std::size_t slice_entries) {
  cursors_.clear();
  heap_.clear();
  top_pending_ = false;
  for (std::size_t i = 0; i < run_count; ++i) {
    RunCursor cursor;
    cursor.offset = runs_[first + i].offset;
    cursor.remaining = runs_[first + i].count;
    cursor.slice = buffer_.get() + i * slice_entries * entry_size_;
    cursor.slice_entries = slice_entries;
    cursors_.push_back(cursor);
    if (Status e = load(cursors_.back())) return e;
    if (cursors_.back().loaded > 0) {
      auto run = static_cast<std::uint32_t>(i);
      heap_.push_back({prefix_of(current(run)), run});
    }
  }
  for (std::size_t i = heap_.size() / 2; i-- > 0;) sift_down(i);
  return {};
}

// Reads the next part of a run into its slice.
Status EntrySorter::load(RunCursor& cursor) {
  std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>(cursor.slice_entries, cursor.remaining));
  std::size_t bytes = count * entry_size_;
  cursor.at = 0;
  cursor.loaded = 0;
  if (count == 0) return {};
  auto got = run_file_->read_at(cursor.offset, {cursor.slice, bytes});
  if (!got.ok()) return got.status;
  if (got.value != bytes) {
    return Status(error::kIoError,
                  "reading " + run_name_ + ": the run file lost what was written to it");
  }
  cursor.offset += bytes;
  cursor.remaining -= count;
  cursor.loaded = count;
  return {};
}

// Steps a run past its current entry; at its end, at == loaded.
Status EntrySorter::advance(std::uint32_t run) {
  RunCursor& c = cursors_[run];
  if (++c.at < c.loaded || c.remaining == 0) return {};
  return load(c);
}

void EntrySorter::sift_down(std::size_t i) {
  const std::size_t n = heap_.size();
  HeapItem item = heap_[i];
  for (;;) {
    std::size_t child = 2 * i + 1;
    if (child >= n) break;
    if (child + 1 < n && less(heap_[child + 1], heap_[child])) ++child;
    if (!less(heap_[child], item)) break;
    heap_[i] = heap_[child];
    i = child;
  }
  heap_[i] = item;
}

// The next entry of the merge: the heap's top, once the one yielded before is stepped past.
Status EntrySorter::merge_next(const std::uint8_t*& entry) {
  entry = nullptr;
  if (top_pending_) {
    top_pending_ = false;
    std::uint32_t run = heap_[0].run;
    if (Status e = advance(run)) return e;
    const RunCursor& c = cursors_[run];
    if (c.at < c.loaded) {
      heap_[0].prefix = prefix_of(current(run));
    } else {
      heap_[0] = heap_.back();
      heap_.pop_back();
    }
    if (!heap_.empty()) sift_down(0);
  }
  if (heap_.empty()) return {};
  entry = current(heap_[0].run);
  top_pending_ = true;
  return {};
}

// Merges the first run_count runs into one new run at the end of the run file.
Status EntrySorter::merge_into_new_run(std::size_t run_count) {
  if (Status e = start_merge(0, run_count, capacity_ / run_count)) return e;
  Run merged{run_file_end_, 0};
  for (std::size_t i = 0; i < run_count; ++i) merged.count += runs_[i].count;
  std::size_t staged = 0;
  for (;;) {
    const std::uint8_t* entry = nullptr;
    if (Status e = merge_next(entry)) return e;
    if (!entry) break;
    std::memcpy(stage_.get() + staged * entry_size_, entry, entry_size_);
    if (++staged == stage_entries_) {
      if (Status e = write_staged(staged * entry_size_)) return e;
      staged = 0;
    }
  }
  if (Status e = write_staged(staged * entry_size_)) return e;
  runs_.erase(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(run_count));
  runs_.push_back(merged);
  ++runs_written_;
  return {};
}

}  // namespace talveron::data
