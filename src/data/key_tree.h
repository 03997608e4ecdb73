#pragma once
// One key's B+tree over its key file, read through a page cache. The invariants and the cursor
// states are at the top of key_tree.cpp.
//
// Changes are made in an Update: insert and remove work on copies of the pages they touch, and
// all their reads (which can fail) happen there, so a failure leaves the tree as it was. commit
// puts the copies into the cache in one step that cannot fail. The keyed file prepares the
// updates of every key, writes and syncs the data file, and only then commits them.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/errors.h"
#include "data/file_system.h"
#include "data/key_file.h"
#include "data/key_page.h"
#include "data/page_cache.h"

namespace talveron::data {

class KeyTree {
 public:
  KeyTree(File& file, const PageFormat& format, const TreeMeta& meta, int cache_pages);

  const PageFormat& format() const { return format_; }
  const TreeMeta& meta() const { return meta_; }
  PageCache& cache() { return cache_; }

  // Where the last read stopped: the entry at index of leaf, as of tree version `version`.
  struct Spot {
    std::uint32_t leaf = 0;
    int index = 0;
    std::uint64_t version = ~std::uint64_t(0);
  };
  bool spot_valid(const Spot& spot) const { return spot.version == version_ && spot.leaf != 0; }

  // The first entry whose key is >= bound (find_next) or the last one <= bound (find_prev),
  // copied to out (entry_size bytes). bound is a key (key_size bytes). When spot is valid it
  // must be on the entry next to bound (bound = its key + 1 for find_next, its key - 1 for
  // find_prev); the read then steps from it instead of searching. On success spot moves to the
  // entry found. Returns a layer code (kInvalidKeyFile for a damaged page).
  ErrorCode find_next(const std::uint8_t* bound, Spot& spot, std::uint8_t* out, bool& found);
  ErrorCode find_prev(const std::uint8_t* bound, Spot& spot, std::uint8_t* out, bool& found);

  class Update {
   public:
    bool empty() const { return pages_.empty(); }

   private:
    friend class KeyTree;
    TreeMeta meta_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> pages_;  // changed pages
    std::vector<PageRef> pins_;  // unchanged pages read by this update
  };
  Update begin_update() const;
  // Adds the entry (kInvalidKeyFile when its key is already there). Returns a layer code.
  ErrorCode insert(Update& update, const std::uint8_t* entry);
  // Removes the entry with this key (kInvalidKeyFile when there is none). Returns a layer code.
  ErrorCode remove(Update& update, const std::uint8_t* key);
  void commit(Update& update);

  // Writes every changed page. Returns an errno value.
  SysError flush() { return cache_.flush(); }

  // Verifies every invariant, adding a sentence per problem; passes each entry in order to
  // each_entry.
  void check(std::vector<std::string>& problems,
             const std::function<void(const std::uint8_t*)>& each_entry);

 private:
  struct PathStep {
    std::uint32_t page;
    int child_index;
  };
  ErrorCode fetch(std::uint32_t page_no, int level, PageRef& out);
  ErrorCode read(Update& u, std::uint32_t page_no, int level, const std::uint8_t*& out);
  std::uint8_t* modify(Update& u, std::uint32_t page_no, const std::uint8_t* current);
  ErrorCode allocate(Update& u, std::uint32_t& page_no, std::uint8_t*& out);
  void release(Update& u, std::uint32_t page_no);
  ErrorCode descend(Update& u, const std::uint8_t* entry, PathStep* path, int& depth,
                    std::uint32_t& leaf_no, const std::uint8_t*& leaf);
  ErrorCode split_leaf(Update& u, std::uint32_t leaf_no, const std::uint8_t* leaf, int pos,
                       const std::uint8_t* entry, std::vector<std::uint8_t>& up_separator,
                       std::uint32_t& up_child);
  ErrorCode insert_into_branch(Update& u, std::uint32_t page_no, int level, int index,
                               std::vector<std::uint8_t>& separator, std::uint32_t& new_child,
                               bool& split);
  ErrorCode rebalance(Update& u, PathStep* path, int depth);
  ErrorCode rebalance_leaves(Update& u, std::uint32_t parent_no, int separator_index, bool& merged);
  ErrorCode rebalance_branches(Update& u, std::uint32_t parent_no, int level, int separator_index,
                               bool& merged);
  void remove_pair(Update& u, std::uint32_t parent_no, int level, int separator_index);
  ErrorCode collapse_root(Update& u);

  PageFormat format_;
  TreeMeta meta_;
  PageCache cache_;
  std::uint64_t version_ = 0;
};

}  // namespace talveron::data
