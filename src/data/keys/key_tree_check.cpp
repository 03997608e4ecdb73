// check(): walks the whole tree and the free list and reports every broken invariant of
// key_tree.cpp by its number.

#include <cstring>

#include "data/errors.h"
#include "data/keys/key_tree.h"

namespace talveron::data {

namespace {

std::string page_name(std::uint32_t page_no) { return "page " + std::to_string(page_no); }

}  // namespace

// One walk of the whole tree and the free list. The walk visits the pages from the root,
// children in order, each page once; every invariant of key_tree.cpp has a check of its own,
// named after it, which the walk calls where it applies.
struct KeyTree::Check {
  KeyTree& tree;
  std::vector<std::string>& problems;
  const std::function<void(const std::uint8_t*)>& each_entry;
  std::vector<bool> seen;                // by page number (I7)
  std::vector<std::uint32_t> leaves;     // in key order, for I5
  std::vector<std::uint8_t> last_entry;  // the previous entry in key order, for I1
  std::uint64_t entries = 0;

  const PageFormat& format() const { return tree.format_; }
  const TreeMeta& meta() const { return tree.meta_; }

  void problem(const std::string& text) {
    if (problems.size() < 20) problems.push_back(text);
  }

  // Depth-first, children in order; lo and hi are the separator bounds of I4 (null: none).
  void visit(std::uint32_t page_no, int level, const std::uint8_t* lo, const std::uint8_t* hi,
             bool is_root) {
    if (!reached_once(page_no)) return;
    PageRef ref;
    if (!usable_at_level(page_no, level, ref)) return;
    const std::uint8_t* p = ref.data();
    filled(page_no, level, p, is_root);
    if (level == 0) {
      leaves.push_back(page_no);
      for (int i = 0; i < page_count(p); ++i) {
        const std::uint8_t* entry = leaf_entry(p, format(), i);
        within_separators(entry, lo, hi, "an entry of " + page_name(page_no), "its separators");
        in_order_after_the_last(entry, page_no);
        ++entries;
        each_entry(entry);
      }
      return;
    }
    const int count = page_count(p);
    for (int i = 0; i < count; ++i) {
      within_separators(separator(p, format(), i), lo, hi, "a separator of " + page_name(page_no),
                        "its parent's separators");
    }
    // Copy what the children need: the ref may be the only thing keeping p in memory.
    std::vector<std::uint8_t> copy(p, p + format().page_size);
    ref = PageRef();
    const std::uint8_t* c = copy.data();
    for (int i = 0; i <= count; ++i) {
      const std::uint8_t* child_lo = i == 0 ? lo : separator(c, format(), i - 1);
      const std::uint8_t* child_hi = i == count ? hi : separator(c, format(), i);
      visit(child(c, format(), i), level - 1, child_lo, child_hi, false);
    }
  }

  // I1: every entry comes after the one before it in key order, across pages too.
  void in_order_after_the_last(const std::uint8_t* entry, std::uint32_t page_no) {
    if (!last_entry.empty() && compare_keys(last_entry.data(), entry, format()) >= 0) {
      problem("I1: entries out of order in " + page_name(page_no));
    }
    last_entry.assign(entry, entry + format().key_size);
  }

  // I2, I3: the page is sound (its CRC, its order inside) and of the level its parent implies.
  bool usable_at_level(std::uint32_t page_no, int level, PageRef& ref) {
    Status e = tree.fetch(page_no, level, ref);
    if (e) {
      problem("I2/I3: " + page_name(page_no) + " at level " + std::to_string(level) +
              " cannot be used: " + std::string(e.text()));
    }
    return e.ok();
  }

  // I4: a key lies inside the separators above it.
  void within_separators(const std::uint8_t* key, const std::uint8_t* lo, const std::uint8_t* hi,
                         const std::string& what, const std::string& bounds) {
    if ((lo && compare_keys(key, lo, format()) < 0) ||
        (hi && compare_keys(key, hi, format()) >= 0)) {
      problem("I4: " + what + " lies outside " + bounds);
    }
  }

  // I5: each leaf links to the next leaf in key order, the last one to none.
  void leaf_chain() {
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      PageRef ref;
      if (tree.fetch(leaves[i], 0, ref).failed()) continue;
      std::uint32_t want = i + 1 < leaves.size() ? leaves[i + 1] : 0;
      if (page_link(ref.data()) != want) {
        problem("I5: the chain link of " + page_name(leaves[i]) + " is " +
                std::to_string(page_link(ref.data())) + ", the next leaf is " +
                std::to_string(want));
      }
    }
  }

  // I6: every page but the root is at least half full; a root branch has a separator.
  void filled(std::uint32_t page_no, int level, const std::uint8_t* p, bool is_root) {
    const int count = page_count(p);
    const int minimum = level == 0 ? format().leaf_min() : format().branch_min();
    if (is_root ? (level > 0 && count < 1) : count < minimum) {
      problem("I6: " + page_name(page_no) + " holds " + std::to_string(count) +
              (level == 0 ? " entries" : " separators") + ", below its minimum");
    }
  }

  // I7, on the way down: a page the tree names is in the file and reached only once.
  bool reached_once(std::uint32_t page_no) {
    if (page_no == 0 || page_no > meta().page_count) {
      problem("I7: a branch names " + page_name(page_no) + ", outside the file");
      return false;
    }
    if (seen[page_no]) {
      problem("I7: " + page_name(page_no) + " is reached twice");
      return false;
    }
    seen[page_no] = true;
    return true;
  }

  // I7, after the walk: the header's count of entries, the free list, and no page left over.
  void accounted_for() {
    if (entries != meta().entry_count) {
      problem("I7: the header counts " + std::to_string(meta().entry_count) +
              " entries, the leaves hold " + std::to_string(entries));
    }
    std::uint32_t free_no = meta().free_head;
    for (std::uint32_t steps = 0; free_no != 0; ++steps) {
      if (free_no > meta().page_count || seen[free_no] || steps > meta().page_count) {
        problem("I7: the free list reaches " + page_name(free_no) +
                ", which is outside the file or in use");
        break;
      }
      seen[free_no] = true;
      PageRef ref;
      if (tree.cache_.fetch(free_no, ref).failed() || page_kind(ref.data()) != kFreePage) {
        problem("I7: " + page_name(free_no) + " on the free list is not a free page");
        break;
      }
      free_no = page_link(ref.data());
    }
    for (std::uint32_t n = 1; n <= meta().page_count; ++n) {
      if (!seen[n]) {
        problem("I7: " + page_name(n) + " is neither in the tree nor on the free list");
        break;
      }
    }
  }
};

void KeyTree::check(std::vector<std::string>& problems,
                    const std::function<void(const std::uint8_t*)>& each_entry) {
  Check walk{*this, problems, each_entry, std::vector<bool>(meta_.page_count + 1), {}, {}, 0};
  walk.visit(meta_.root, static_cast<int>(meta_.height) - 1, nullptr, nullptr, true);
  walk.leaf_chain();
  walk.accounted_for();
}

}  // namespace talveron::data
