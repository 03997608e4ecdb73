#pragma once
// An external merge sort of fixed-size entries in bounded memory, for building and checking key
// files of any size. Entries order as unsigned bytes over their first key_size bytes, and no two
// have equal keys (a key ends in its record number), so the order is total.
//
// Entries are added one at a time into a buffer of the budget given at construction. Whenever
// it is full it is sorted and written out as a run, all runs one after another in one run file
// (a scratch file of the file system under the caller's name, made at the first spill and
// removed by the destructor). finish() then makes the entries readable in order with next():
// straight from the buffer when everything fit, else by a k-way merge of the runs, each read
// through its own slice of the same buffer. All memory is allocated by the constructor; every later
// call allocates at most a few bytes per run.
//
// A failure sticks: every later add, finish or next returns it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/fs/file_system.h"

namespace talveron::data {

class EntrySorter {
 public:
  // budget: bytes for all buffers, at least enough for a few entries (smaller is taken as that).
  EntrySorter(FileSystem& fs, std::string run_name, int entry_size, int key_size,
              std::size_t budget);
  ~EntrySorter();  // closes and removes the run file, if one was made
  EntrySorter(const EntrySorter&) = delete;
  EntrySorter& operator=(const EntrySorter&) = delete;

  // The memory one more entry of entry_size bytes adds to the sorting buffer: to split a budget
  // between sorters in proportion to what they need.
  static std::size_t memory_per_entry(int entry_size);

  // Copies the entry (entry_size bytes). Only before finish().
  Status add(const std::uint8_t* entry);
  // Adds the entry that make(std::uint8_t* entry) writes, entry_size bytes, straight into the
  // sorting buffer: add() without the copy. Only before finish().
  template <typename Make>
  Status add_made(Make&& make) {
    if (Status e = make_room()) return e;
    std::uint8_t* entry = buffer_.get() + buffered_ * entry_size_;
    make(entry);
    take(entry);
    return {};
  }
  // Ends the adding and prepares the reading in key order.
  Status finish();
  // After finish(): points entry at the next entry in key order, or at null after the last. The
  // bytes stay valid until the next call.
  Status next(const std::uint8_t*& entry);

  std::uint64_t size() const { return added_; }  // entries added
  // For tests: entries one run holds, and runs written so far (merged ones included).
  std::size_t capacity() const { return capacity_; }
  std::size_t runs_written() const { return runs_written_; }

 private:
  // What the sort compares first: the key's first sixteen bytes as two big-endian numbers.
  // Most comparisons end there; equal prefixes fall back to the rest of the key.
  struct Prefix {
    std::uint64_t high;
    std::uint64_t low;
  };
  struct SortItem {
    Prefix prefix;
    std::uint32_t index;  // of the entry in the buffer
  };
  struct Run {
    std::uint64_t offset;  // in the run file
    std::uint64_t count;   // entries
  };
  // A run being merged: its unread rest, and the part of it in its buffer slice.
  struct RunCursor {
    std::uint64_t offset = 0;     // in the run file, of the first entry not yet in the slice
    std::uint64_t remaining = 0;  // entries not yet in the slice
    std::uint8_t* slice = nullptr;
    std::size_t slice_entries = 0;  // what the slice holds at most
    std::size_t loaded = 0;         // entries now in the slice
    std::size_t at = 0;             // the current entry, < loaded while the run lasts
  };
  struct HeapItem {
    Prefix prefix;
    std::uint32_t run;  // index into cursors_
  };

  Prefix prefix_of(const std::uint8_t* key) const;
  bool rest_less(const std::uint8_t* a, const std::uint8_t* b) const;
  bool less(const SortItem& a, const SortItem& b) const;
  bool less(const HeapItem& a, const HeapItem& b) const;
  const std::uint8_t* current(std::uint32_t run) const;
  Status out_of_turn() const;

  Status make_room();
  void take(const std::uint8_t* entry);
  Status open_run_file();
  void sort_buffer();
  Status spill();
  Status write_staged(std::size_t bytes);
  Status start_merge(std::size_t first_run, std::size_t run_count, std::size_t slice_entries);
  Status load(RunCursor& cursor);
  Status advance(std::uint32_t run);
  void sift_down(std::size_t i);
  Status merge_into_new_run(std::size_t run_count);
  Status merge_next(const std::uint8_t*& entry);

  FileSystem& fs_;
  const std::string run_name_;
  const int entry_size_;
  const int key_size_;
  std::size_t capacity_ = 0;       // entries the buffer holds
  std::size_t stage_entries_ = 0;  // entries the staging buffer holds
  std::size_t fan_in_ = 0;         // runs one merge reads at most

  std::unique_ptr<std::uint8_t[]> buffer_;  // capacity_ entries; while merging, the run slices
  std::unique_ptr<SortItem[]> items_;       // capacity_ items, one for each entry as it comes
  std::unique_ptr<std::uint8_t[]> stage_;   // entries on their way to the run file
  std::vector<RunCursor> cursors_;          // fan_in_ reserved
  std::vector<HeapItem> heap_;              // fan_in_ reserved; the smallest entry first

  std::unique_ptr<File> run_file_;
  std::uint64_t run_file_end_ = 0;
  std::vector<Run> runs_;  // not yet merged, oldest first
  std::size_t runs_written_ = 0;
  std::size_t buffered_ = 0;  // entries in the buffer
  std::uint64_t added_ = 0;
  enum class Phase { kAdding, kFromBuffer, kMerging } phase_ = Phase::kAdding;
  std::size_t read_at_ = 0;   // kFromBuffer: the next item to yield
  bool top_pending_ = false;  // kMerging: the heap's top was yielded and must be stepped past
  Status failure_;
};

}  // namespace talveron::data
