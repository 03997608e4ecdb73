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
#include "data/fs/file_system.h"
#include "data/keys/key_file.h"
#include "data/keys/key_page.h"
#include "data/keys/page_cache.h"

namespace talveron::data {

class KeyTree {
 public:
  // name is the key file's, for the detail of a damage. The cache keeps cache_pages unchanged
  // pages, and up to changed_pages changed ones until flush (page_cache.h).
  KeyTree(File& file, std::string name, const PageFormat& format, const TreeMeta& meta,
          int cache_pages, int changed_pages = 1);

  const PageFormat& format() const { return format_; }
  const TreeMeta& meta() const { return meta_; }
  PageCache& cache() { return cache_; }

  // Where the last read stopped: the entry at index of leaf, as of tree version `version`; page
  // is the leaf in the cache, where it stays while the cache's generation is `generation`.
  struct Spot {
    std::uint32_t leaf = 0;
    int index = 0;
    std::uint64_t version = ~std::uint64_t(0);
    const std::uint8_t* page = nullptr;
    std::uint64_t generation = 0;
  };
  bool spot_valid(const Spot& spot) const { return spot.version == version_ && spot.leaf != 0; }

  // The first entry whose key is >= bound (find_next) or the last one <= bound (find_prev), or
  // null when there is none. The entry lies in the cache, valid until the next call that reads
  // or changes the tree. bound is a key (key_size bytes). When spot is valid it must be on the
  // entry next to bound (bound = its key + 1 for find_next, its key - 1 for find_prev); the read
  // then steps from it instead of searching. When an entry is found spot moves to it.
  // kInvalidKeyFile for a damaged page.
  Result<const std::uint8_t*> find_next(const std::uint8_t* bound, Spot& spot);
  Result<const std::uint8_t*> find_prev(const std::uint8_t* bound, Spot& spot);

  // The entry after (forward) or before the spot's when it is in the same leaf and that leaf is
  // still in memory as the spot saw it: the common step of reading in order, without a lookup.
  // The spot moves to it. Null when the step needs find_next or find_prev. The leaf was found
  // sound when it was read (its entries in order), so the neighbour needs no check.
  const std::uint8_t* neighbour_in_leaf(Spot& spot, bool forward) const {
    if (!has_neighbour_in_leaf(spot, forward)) return nullptr;
    spot.index += forward ? 1 : -1;
    return leaf_entry(spot.page, format_, spot.index);
  }
  bool has_neighbour_in_leaf(const Spot& spot, bool forward) const {
    if (spot.version != version_ || spot.page == nullptr ||
        spot.generation != cache_.generation()) {
      return false;
    }
    return forward ? spot.index + 1 < page_count(spot.page) : spot.index > 0;
  }

  class Update {
   public:
    bool empty() const { return pages_.empty(); }

   private:
    friend class KeyTree;
    TreeMeta meta_;
    std::map<std::uint32_t, PageBuffer> pages_;  // changed pages
    std::vector<PageRef> pins_;                  // unchanged pages read by this update
  };
  Update begin_update() const;
  // Adds the entry (kInvalidKeyFile when its key is already there).
  Status insert(Update& update, const std::uint8_t* entry);
  // Removes the entry with this key (kInvalidKeyFile when there is none).
  Status remove(Update& update, const std::uint8_t* key);
  void commit(Update& update);

  // Writes every changed page.
  Status flush() { return cache_.flush(); }

  // Verifies every invariant, adding a sentence per problem; passes each entry in order to
  // each_entry.
  void check(std::vector<std::string>& problems,
             const std::function<void(const std::uint8_t*)>& each_entry);

 private:
  struct Check;  // check(), one function per invariant

  struct PathStep {
    std::uint32_t page;
    int child_index;
  };
  Status fetch(std::uint32_t page_no, int level, PageRef& out);
  Status read(Update& u, std::uint32_t page_no, int level, const std::uint8_t*& out);
  std::uint8_t* modify(Update& u, std::uint32_t page_no, const std::uint8_t* current);
  std::uint8_t* blank_page(Update& u, std::uint32_t page_no);  // all zeros, in the update
  Status allocate(Update& u, std::uint32_t& page_no, std::uint8_t*& out);
  void release(Update& u, std::uint32_t page_no);
  Status descend(Update& u, const std::uint8_t* entry, PathStep* path, int& depth,
                 std::uint32_t& leaf_no, const std::uint8_t*& leaf);
  Status split_leaf(Update& u, std::uint32_t leaf_no, const std::uint8_t* leaf, int pos,
                    const std::uint8_t* entry, std::vector<std::uint8_t>& up_separator,
                    std::uint32_t& up_child);
  Status insert_into_branch(Update& u, std::uint32_t page_no, int level, int index,
                            std::vector<std::uint8_t>& separator, std::uint32_t& new_child,
                            bool& split);
  Status rebalance(Update& u, PathStep* path, int depth);
  Status rebalance_leaves(Update& u, std::uint32_t parent_no, int separator_index, bool& merged);
  Status rebalance_branches(Update& u, std::uint32_t parent_no, int level, int separator_index,
                            bool& merged);
  void remove_pair(Update& u, std::uint32_t parent_no, int level, int separator_index);
  // kInvalidKeyFile, naming the key file and the page (or what is wrong).
  Status damaged(std::uint32_t page_no) const;
  Status damaged(std::string_view what) const;
  Status collapse_root(Update& u);

  std::string name_;
  PageFormat format_;
  TreeMeta meta_;
  PageCache cache_;
  std::uint64_t version_ = 0;
  // The entries (or pairs) of one or two pages in one row, while a split or a merge deals them
  // out again; kept so that a change allocates nothing for it.
  std::vector<std::uint8_t> row_;
};

}  // namespace talveron::data
