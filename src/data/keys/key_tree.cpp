// The B+tree of one key: reading, and committing updates.
//
// Invariants (check() tests each one and names it by number):
//   I1 Order. An entry's key is (key value, record number), the number big-endian and from 1
//      to 2^31 - 1; keys order by memcmp, that is by key value as unsigned bytes, then by
//      number. No two entries have the same key, so every entry is unique even when key values
//      repeat. The record that follows the key in each entry plays no part in the order. As
//      numbers stay inside that range, the keys next to an entry's (its number plus or minus
//      one) never wrap round to the entry itself, which would make a walk read it for ever.
//   I2 Levels. The root is at level height-1; a child of a branch at level k is at level k-1;
//      leaves, and only leaves, are at level 0. Every descent therefore ends after `height`
//      pages, whatever the disk holds.
//   I3 Page order. Inside a page, leaf entries and branch separators strictly increase.
//   I4 Separators. In a branch with children c0..cn and separators s0..s(n-1), every entry
//      under c(i) is >= s(i-1) (for i > 0) and < s(i) (for i < n). A separator need not be an
//      entry: after a removal it may name one that is gone.
//   I5 Leaf chain. Each leaf's link names the next leaf in key order; the last leaf's is 0.
//   I6 Fill. Every page but the root holds at least half its capacity (leaf_min entries,
//      branch_min separators); a root branch has at least one separator; a root leaf may be
//      empty.
//   I7 Accounting. Each page 1..page_count is reached from the root exactly once or lies on
//      the free list exactly once; entry_count is the number of leaf entries.
//
// Cursor states. The keyed file keeps, for the key of its current order, two bounds and a
// spot: NEXT reads the first entry >= lo, PREVIOUS the last entry <= hi.
//   - unpositioned: no order chosen (no bounds at all);
//   (lo, hi and the entry E are keys: key value and record number.)
//   - seek point: lo and hi set by SET (lo = hi = (v, n) for SET with a number; lo = (v, 0),
//     hi = (v, max) for SET with a value; lo = min, hi = max for SET alone);
//   - on an entry E: lo = E + 1, hi = E - 1 (the record number stepped), and the spot on E,
//     so NEXT and PREVIOUS step through the leaf or along the chain instead of searching;
//   - after the last: lo = hi = max (NEXT fails, PREVIOUS reads the last);
//   - before the first: lo = hi = min (PREVIOUS fails, NEXT reads the first).
// A spot is valid only for the tree version it was taken in; every commit, BUILD or reopen
// moves the version on, and the next read searches from the root by its bound.
//
// Every read checks what it meets: a page outside the file, of the wrong kind or level, whose CRC
// fails or whose order is broken, and an entry found on the wrong side of its bound, all give
// kInvalidKeyFile instead of a crash or a loop. Reads made through find_next advance strictly (I1),
// so reading to the end always terminates.

#include "data/keys/key_tree.h"

#include <cassert>
#include <cstring>
#include <string>

#include "data/errors.h"

namespace talveron::data {

KeyTree::KeyTree(File& file, std::string name, const PageFormat& format, const TreeMeta& meta,
                 int cache_pages, int changed_pages)
    : name_(name),
      format_(format),
      meta_(meta),
      cache_(file, std::move(name), format, key_pages_offset(format.page_size), cache_pages,
             changed_pages) {}

Status KeyTree::damaged(std::uint32_t page_no) const {
  return damaged("page " + std::to_string(page_no) + " is damaged");
}

Status KeyTree::damaged(std::string_view what) const {
  return Status(error::kInvalidKeyFile, name_ + ": " + std::string(what));
}

Status KeyTree::fetch(std::uint32_t page_no, int level, PageRef& out) {
  if (page_no == 0 || page_no > meta_.page_count) {
    return damaged("a page refers to page " + std::to_string(page_no) + ", which it lacks");
  }
  if (Status s = cache_.fetch(page_no, out)) return s;
  const std::uint8_t* p = out.data();
  bool fits = level == 0 ? page_kind(p) == kLeafPage
                         : page_kind(p) == kBranchPage && page_level(p) == level;
  return fits ? Status() : damaged(page_no);
}

Result<const std::uint8_t*> KeyTree::find_next(const std::uint8_t* bound, Spot& spot) {
  PageRef leaf;
  std::uint32_t leaf_no = 0;
  int index = 0;
  if (spot_valid(spot)) {
    leaf_no = spot.leaf;
    if (Status s = fetch(leaf_no, 0, leaf)) return {nullptr, s};
    if (spot.index >= page_count(leaf.data())) return {nullptr, damaged(leaf_no)};
    index = spot.index + 1;
  } else {
    leaf_no = meta_.root;
    for (int level = static_cast<int>(meta_.height) - 1;; --level) {
      if (Status s = fetch(leaf_no, level, leaf)) return {nullptr, s};
      if (level == 0) break;
      leaf_no = child(leaf.data(), format_, branch_route(leaf.data(), format_, bound));
    }
    index = leaf_lower_bound(leaf.data(), format_, bound);
  }
  int count = page_count(leaf.data());
  if (index >= count) {
    // The answer is the first entry of the next leaf (I4, I5).
    std::uint32_t next_no = page_link(leaf.data());
    if (next_no == 0) {
      spot = {};
      return {};
    }
    PageRef next;
    if (Status s = fetch(next_no, 0, next)) return {nullptr, s};
    if (page_count(next.data()) == 0) return {nullptr, damaged(next_no)};  // I6
    if (count > 0 && compare_keys(leaf_entry(leaf.data(), format_, count - 1),
                                  leaf_entry(next.data(), format_, 0), format_) >= 0) {
      return {nullptr, damaged(next_no)};  // I5: the chain must move forward
    }
    leaf = std::move(next);
    leaf_no = next_no;
    index = 0;
  }
  const std::uint8_t* entry = leaf_entry(leaf.data(), format_, index);
  if (compare_keys(entry, bound, format_) < 0) return {nullptr, damaged(leaf_no)};
  spot = {leaf_no, index, version_, leaf.data(), cache_.generation()};
  return {entry, {}};
}

Result<const std::uint8_t*> KeyTree::find_prev(const std::uint8_t* bound, Spot& spot) {
  PageRef leaf;
  std::uint32_t leaf_no = 0;
  int index = -1;
  if (spot_valid(spot)) {
    leaf_no = spot.leaf;
    if (Status s = fetch(leaf_no, 0, leaf)) return {nullptr, s};
    if (spot.index >= page_count(leaf.data())) return {nullptr, damaged(leaf_no)};
    index = spot.index - 1;
  }
  if (index < 0) {
    // Search from the root, remembering the nearest subtree to the left of the path: when
    // the leaf holds nothing <= bound, the answer is that subtree's last entry.
    std::uint32_t left_no = 0;
    int left_level = 0;
    leaf_no = meta_.root;
    for (int level = static_cast<int>(meta_.height) - 1;; --level) {
      if (Status s = fetch(leaf_no, level, leaf)) return {nullptr, s};
      if (level == 0) break;
      int route = branch_route(leaf.data(), format_, bound);
      if (route > 0) {
        left_no = child(leaf.data(), format_, route - 1);
        left_level = level - 1;
      }
      leaf_no = child(leaf.data(), format_, route);
    }
    index = leaf_upper_bound(leaf.data(), format_, bound) - 1;
    if (index < 0) {
      if (left_no == 0) {
        spot = {};
        return {};
      }
      leaf_no = left_no;
      for (int level = left_level;; --level) {
        if (Status s = fetch(leaf_no, level, leaf)) return {nullptr, s};
        if (level == 0) break;
        leaf_no = child(leaf.data(), format_, page_count(leaf.data()));
      }
      index = page_count(leaf.data()) - 1;
      if (index < 0) return {nullptr, damaged(leaf_no)};  // I6
    }
  }
  const std::uint8_t* entry = leaf_entry(leaf.data(), format_, index);
  if (compare_keys(entry, bound, format_) > 0) return {nullptr, damaged(leaf_no)};
  spot = {leaf_no, index, version_, leaf.data(), cache_.generation()};
  return {entry, {}};
}

KeyTree::Update KeyTree::begin_update() const {
  Update update;
  update.meta_ = meta_;
  return update;
}

void KeyTree::commit(Update& update) {
  assert(update.meta_.page_count >= meta_.page_count);  // pages are freed, never given back
  update.pins_.clear();
  for (auto& [page_no, bytes] : update.pages_) cache_.install(page_no, std::move(bytes));
  update.pages_.clear();
  meta_ = update.meta_;
  ++version_;
}

}  // namespace talveron::data
