// check(): walks the whole tree and the free list and reports every broken invariant of
// key_tree.cpp by its number.

#include <cstring>

#include "data/errors.h"
#include "data/key_tree.h"

namespace talveron::data {

namespace {

// State of one check() run. The references point at the tree and at the caller's vector and
// callback, so it must not outlive the call.
struct Walk {
  const PageFormat& format;
  const TreeMeta& meta;
  std::vector<std::string>& problems;
  const std::function<void(const std::uint8_t*)>& each_entry;
  std::vector<bool> seen;                // by page number (I7)
  std::vector<std::uint32_t> leaves;     // in key order, for I5
  std::vector<std::uint8_t> last_entry;  // the previous entry in key order, for I1
  std::uint64_t entries = 0;

  // Beyond 20 texts, counting those the caller's vector already held, problems are dropped, but
  // the walk goes on and each_entry still gets its entries.
  void problem(const std::string& text) {
    if (problems.size() < 20) problems.push_back(text);
  }
};

std::string page_name(std::uint32_t page_no) { return "page " + std::to_string(page_no); }

}  // namespace

// The tree walk comes first, because the later passes use what it gathers: the leaves for the
// chain, the entry count for the header, and the seen marks for the free list and the lost pages.
void KeyTree::check(std::vector<std::string>& problems,
                    const std::function<void(const std::uint8_t*)>& each_entry) {
  // Pages are numbered from 1, so seen needs page_count + 1 places. The initializers follow the
  // order of Walk's members.
  Walk walk{format_, meta_, problems, each_entry, std::vector<bool>(meta_.page_count + 1), {}, {}, 0};

  // Depth-first, children in order; lo and hi are the separator bounds of I4 (null: none).
  std::function<void(std::uint32_t, int, const std::uint8_t*, const std::uint8_t*, bool)> visit =
      [&](std::uint32_t page_no, int level, const std::uint8_t* lo, const std::uint8_t* hi,
          bool is_root) {
        // Must come before seen is indexed with the number.
        if (page_no == 0 || page_no > meta_.page_count) {
          walk.problem("I7: a branch names " + page_name(page_no) + ", outside the file");
          return;
        }
        if (walk.seen[page_no]) {
          walk.problem("I7: " + page_name(page_no) + " is reached twice");
          return;
        }
        // Marked before the page is read, so a branch that leads back to an ancestor ends the
        // recursion, and an unreadable page is not reported again as lost.
        walk.seen[page_no] = true;
        PageRef ref;
        Status e = fetch(page_no, level, ref);
        if (e) {
          walk.problem("I2/I3: " + page_name(page_no) + " at level " + std::to_string(level) +
                       " cannot be used: " + std::string(e.text()));
          return;
        }
        const std::uint8_t* p = ref.data();
        int count = page_count(p);
        int minimum = level == 0 ? format_.leaf_min() : format_.branch_min();
        // A root leaf may be empty, as in a file without records; a root branch needs one
        // separator, and so two children.
        if (is_root ? (level > 0 && count < 1) : count < minimum) {
          walk.problem("I6: " + page_name(page_no) + " holds " + std::to_string(count) +
                       (level == 0 ? " entries" : " separators") + ", below its minimum");
        }
        if (level == 0) {
          walk.leaves.push_back(page_no);
          for (int i = 0; i < count; ++i) {
            const std::uint8_t* entry = leaf_entry(p, format_, i);
            // lo belongs to the range and hi does not: between separators 10 and 20, key 10 is in
            // place and key 20 belongs to the next child.
            if ((lo && compare_keys(entry, lo, format_) < 0) ||
                (hi && compare_keys(entry, hi, format_) >= 0)) {
              walk.problem("I4: an entry of " + page_name(page_no) +
                           " lies outside its separators");
            }
            // last_entry carries over from leaf to leaf, so order is checked across page borders
            // too; an equal key counts as out of order.
            if (!walk.last_entry.empty() &&
                compare_keys(walk.last_entry.data(), entry, format_) >= 0) {
              walk.problem("I1: entries out of order in " + page_name(page_no));
            }
            walk.last_entry.assign(entry, entry + format_.key_size);
            ++walk.entries;
            each_entry(entry);
          }
          return;
        }
        for (int i = 0; i < count; ++i) {
          const std::uint8_t* s = separator(p, format_, i);
          if ((lo && compare_keys(s, lo, format_) < 0) ||
              (hi && compare_keys(s, hi, format_) >= 0)) {
            walk.problem("I4: a separator of " + page_name(page_no) +
                         " lies outside its parent's separators");
          }
        }
        // Copy what the children need: the ref may be the only thing keeping p in memory.
        std::vector<std::uint8_t> copy(p, p + format_.page_size);
        ref = PageRef();
        const std::uint8_t* c = copy.data();
        for (int i = 0; i <= count; ++i) {
          // With two separators s0 and s1, the children get lo to s0, s0 to s1, and s1 to hi. The
          // bounds point into copy, which lives until the recursion below it has returned.
          const std::uint8_t* child_lo = i == 0 ? lo : separator(c, format_, i - 1);
          const std::uint8_t* child_hi = i == count ? hi : separator(c, format_, i);
          visit(child(c, format_, i), level - 1, child_lo, child_hi, false);
        }
      };
  // Leaves are level 0, so a tree of height 1 has a leaf as its root.
  visit(meta_.root, static_cast<int>(meta_.height) - 1, nullptr, nullptr, true);

  for (std::size_t i = 0; i < walk.leaves.size(); ++i) {
    PageRef ref;
    if (fetch(walk.leaves[i], 0, ref).failed()) continue;
    // The last leaf must link to 0. A leaf the walk could not read is absent from the list, so its
    // predecessor's link is reported here as well.
    std::uint32_t want = i + 1 < walk.leaves.size() ? walk.leaves[i + 1] : 0;
    if (page_link(ref.data()) != want) {
      walk.problem("I5: the chain link of " + page_name(walk.leaves[i]) + " is " +
                   std::to_string(page_link(ref.data())) + ", the next leaf is " +
                   std::to_string(want));
    }
  }
  if (walk.entries != meta_.entry_count) {
    walk.problem("I7: the header counts " + std::to_string(meta_.entry_count) +
                 " entries, the leaves hold " + std::to_string(walk.entries));
  }
  std::uint32_t free_no = meta_.free_head;
  for (std::uint32_t steps = 0; free_no != 0; ++steps) {
    // The range test guards the index into seen. Since each free page is marked too, a list that
    // loops stops at the first page it meets again.
    if (free_no > meta_.page_count || walk.seen[free_no] || steps > meta_.page_count) {
      walk.problem("I7: the free list reaches " + page_name(free_no) +
                   ", which is outside the file or in use");
      break;
    }
    walk.seen[free_no] = true;
    PageRef ref;
    if (cache_.fetch(free_no, ref).failed() || page_kind(ref.data()) != kFreePage) {
      walk.problem("I7: " + page_name(free_no) + " on the free list is not a free page");
      break;
    }
    free_no = page_link(ref.data());
  }
  // Stops at the first lost page, since one unreadable branch can leave its whole subtree unseen.
  for (std::uint32_t n = 1; n <= meta_.page_count; ++n) {
    if (!walk.seen[n]) {
      walk.problem("I7: " + page_name(n) + " is neither in the tree nor on the free list");
      break;
    }
  }
}

}  // namespace talveron::data
