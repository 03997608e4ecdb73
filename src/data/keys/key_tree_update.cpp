// Insert and remove on the B+tree, inside an Update (key_tree.h). Every page an update changes
// is first copied into the update; reads go to the update's copy when there is one. Nothing
// here touches the cache's pages, so an error on any read leaves the tree exactly as it was.
// Splits keep I4 and I5 by giving the new right page the old page's link and the first entry
// of the right page as separator; removals restore I6 by merging with or borrowing from a
// sibling, bottom up, and the root shrinks when it is left with one child.

#include <cstring>

#include "data/errors.h"
#include "data/keys/key_tree.h"

namespace talveron::data {

namespace {
constexpr int kFreeLevel = -1;  // what read() expects of a page on the free list
}

Status KeyTree::read(Update& u, std::uint32_t page_no, int level, const std::uint8_t*& out) {
  auto it = u.pages_.find(page_no);
  if (it != u.pages_.end()) {
    out = it->second.get();
  } else {
    if (page_no == 0 || page_no > meta_.page_count) {
      return damaged("a page refers to page " + std::to_string(page_no) + ", which it lacks");
    }
    PageRef ref;
    if (Status s = cache_.fetch(page_no, ref)) return s;
    out = ref.data();
    u.pins_.push_back(std::move(ref));
  }
  PageKind kind = page_kind(out);
  bool fits = level == kFreeLevel ? kind == kFreePage
              : level == 0        ? kind == kLeafPage
                                  : kind == kBranchPage && page_level(out) == level;
  return fits ? Status() : damaged(page_no);
}

// The pages an update changes are buffers of the cache, which commit hands back to it.
std::uint8_t* KeyTree::modify(Update& u, std::uint32_t page_no, const std::uint8_t* current) {
  auto [it, inserted] = u.pages_.try_emplace(page_no);
  if (inserted) {
    it->second = cache_.take_buffer();
    std::memcpy(it->second.get(), current, format_.page_size);
  }
  return it->second.get();
}

std::uint8_t* KeyTree::blank_page(Update& u, std::uint32_t page_no) {
  PageBuffer& bytes = u.pages_[page_no];
  if (!bytes) bytes = cache_.take_buffer();
  std::memset(bytes.get(), 0, format_.page_size);
  return bytes.get();
}

Status KeyTree::allocate(Update& u, std::uint32_t& page_no, std::uint8_t*& out) {
  if (u.meta_.free_head != 0) {
    const std::uint8_t* free_page;
    if (Status e = read(u, u.meta_.free_head, kFreeLevel, free_page)) return e;
    page_no = u.meta_.free_head;
    u.meta_.free_head = page_link(free_page);
  } else {
    if (u.meta_.page_count >= 0x7FFFFFFFu) {
      return Status(error::kDiskFull, name_ + ": the key file has no page number left");
    }
    page_no = ++u.meta_.page_count;
  }
  out = blank_page(u, page_no);
  return {};
}

void KeyTree::release(Update& u, std::uint32_t page_no) {
  set_page_header(blank_page(u, page_no), kFreePage, 0, 0, u.meta_.free_head);
  u.meta_.free_head = page_no;
}

Status KeyTree::descend(Update& u, const std::uint8_t* entry, PathStep* path, int& depth,
                        std::uint32_t& leaf_no, const std::uint8_t*& leaf) {
  depth = 0;
  leaf_no = u.meta_.root;
  for (int level = static_cast<int>(u.meta_.height) - 1;; --level) {
    if (Status e = read(u, leaf_no, level, leaf)) return e;
    if (level == 0) return {};
    int route = branch_route(leaf, format_, entry);
    path[depth++] = {leaf_no, route};
    leaf_no = child(leaf, format_, route);
  }
}

// ---- insert ----

Status KeyTree::insert(Update& u, const std::uint8_t* entry) {
  const int e_size = format_.entry_size;
  PathStep path[kMaxTreeHeight];
  int depth;
  std::uint32_t leaf_no;
  const std::uint8_t* leaf;
  if (Status e = descend(u, entry, path, depth, leaf_no, leaf)) return e;
  int count = page_count(leaf);
  int pos = leaf_lower_bound(leaf, format_, entry);
  if (pos < count && compare_keys(leaf_entry(leaf, format_, pos), entry, format_) == 0) {
    return damaged("it holds an entry twice");  // I1
  }
  if (count < format_.leaf_capacity) {
    std::uint8_t* w = modify(u, leaf_no, leaf);
    std::memmove(leaf_entry(w, format_, pos + 1), leaf_entry(w, format_, pos),
                 std::size_t(count - pos) * e_size);
    std::memcpy(leaf_entry(w, format_, pos), entry, e_size);
    set_page_count(w, count + 1);
    ++u.meta_.entry_count;
    return {};
  }

  std::vector<std::uint8_t> separator_up;
  std::uint32_t child_up;
  if (Status e = split_leaf(u, leaf_no, leaf, pos, entry, separator_up, child_up)) return e;
  ++u.meta_.entry_count;
  // Carry the new right page up until a branch has room for it.
  for (int d = depth - 1; d >= 0; --d) {
    bool split = false;
    int level = static_cast<int>(u.meta_.height) - 1 - d;
    if (Status e = insert_into_branch(u, path[d].page, level, path[d].child_index, separator_up,
                                      child_up, split)) {
      return e;
    }
    if (!split) return {};
  }
  // The root itself split: a new root above it.
  if (u.meta_.height >= kMaxTreeHeight) return damaged("the tree is too tall");
  std::uint32_t root_no;
  std::uint8_t* root;
  if (Status e = allocate(u, root_no, root)) return e;
  set_page_header(root, kBranchPage, static_cast<int>(u.meta_.height), 1, u.meta_.root);
  std::memcpy(separator(root, format_, 0), separator_up.data(), format_.key_size);
  set_child(root, format_, 1, child_up);
  u.meta_.root = root_no;
  ++u.meta_.height;
  return {};
}

Status KeyTree::split_leaf(Update& u, std::uint32_t leaf_no, const std::uint8_t* leaf, int pos,
                           const std::uint8_t* entry, std::vector<std::uint8_t>& up_separator,
                           std::uint32_t& up_child) {
  const int e_size = format_.entry_size;
  int count = page_count(leaf);
  std::vector<std::uint8_t>& all = row_;
  all.resize(std::size_t(count + 1) * e_size);
  std::memcpy(all.data(), leaf_entry(leaf, format_, 0), std::size_t(pos) * e_size);
  std::memcpy(&all[std::size_t(pos) * e_size], entry, e_size);
  std::memcpy(&all[std::size_t(pos + 1) * e_size], leaf_entry(leaf, format_, pos),
              std::size_t(count - pos) * e_size);
  int left = (count + 2) / 2;
  int right = count + 1 - left;

  std::uint32_t right_no;
  std::uint8_t* r;
  if (Status e = allocate(u, right_no, r)) return e;
  std::uint8_t* w = modify(u, leaf_no, leaf);
  set_page_header(r, kLeafPage, 0, right, page_link(w));
  std::memcpy(leaf_entry(r, format_, 0), &all[std::size_t(left) * e_size],
              std::size_t(right) * e_size);
  set_page_header(w, kLeafPage, 0, left, right_no);
  std::memcpy(leaf_entry(w, format_, 0), all.data(), std::size_t(left) * e_size);
  const std::uint8_t* first_right = &all[std::size_t(left) * e_size];
  up_separator.assign(first_right, first_right + format_.key_size);
  up_child = right_no;
  return {};
}

// Puts (separator, new_child) after child `index` of the branch; splits the branch when it is
// full, and then hands its own middle separator and new right page back through the same
// arguments.
Status KeyTree::insert_into_branch(Update& u, std::uint32_t page_no, int level, int index,
                                   std::vector<std::uint8_t>& sep, std::uint32_t& new_child,
                                   bool& split) {
  const int pair = pair_size(format_);
  const std::uint8_t* page;
  if (Status e = read(u, page_no, level, page)) return e;
  int count = page_count(page);
  // All separators and children with the new pair in place.
  std::vector<std::uint8_t>& pairs = row_;
  pairs.resize(std::size_t(count + 1) * pair);
  std::memcpy(pairs.data(), separator(page, format_, 0), std::size_t(index) * pair);
  std::uint8_t* added = &pairs[std::size_t(index) * pair];
  std::memcpy(added, sep.data(), format_.key_size);
  store_u32(added + format_.key_size, new_child);
  std::memcpy(added + pair, separator(page, format_, index), std::size_t(count - index) * pair);

  if (count < format_.branch_capacity) {
    std::uint8_t* w = modify(u, page_no, page);
    std::memcpy(separator(w, format_, 0), pairs.data(), pairs.size());
    set_page_count(w, count + 1);
    split = false;
    return {};
  }
  // Left keeps pairs [0, m); pair m goes up (its child becomes the right page's child 0).
  int total = count + 1;
  int m = total / 2;
  std::uint32_t right_no;
  std::uint8_t* r;
  if (Status e = allocate(u, right_no, r)) return e;
  std::uint8_t* w = modify(u, page_no, page);
  const std::uint8_t* middle = &pairs[std::size_t(m) * pair];
  set_page_header(r, kBranchPage, level, total - m - 1, load_u32(middle + format_.key_size));
  std::memcpy(separator(r, format_, 0), middle + pair, std::size_t(total - m - 1) * pair);
  set_page_count(w, m);
  std::memcpy(separator(w, format_, 0), pairs.data(), std::size_t(m) * pair);
  sep.assign(middle, middle + format_.key_size);
  new_child = right_no;
  split = true;
  return {};
}

// ---- remove ----

Status KeyTree::remove(Update& u, const std::uint8_t* key) {
  const int e_size = format_.entry_size;
  PathStep path[kMaxTreeHeight];
  int depth;
  std::uint32_t leaf_no;
  const std::uint8_t* leaf;
  if (Status e = descend(u, key, path, depth, leaf_no, leaf)) return e;
  int count = page_count(leaf);
  int pos = leaf_lower_bound(leaf, format_, key);
  if (pos >= count || compare_keys(leaf_entry(leaf, format_, pos), key, format_) != 0) {
    return damaged("it lacks an entry of a record");  // the data file implies it
  }
  std::uint8_t* w = modify(u, leaf_no, leaf);
  std::memmove(leaf_entry(w, format_, pos), leaf_entry(w, format_, pos + 1),
               std::size_t(count - pos - 1) * e_size);
  set_page_count(w, count - 1);
  --u.meta_.entry_count;
  if (Status e = rebalance(u, path, depth)) return e;
  return collapse_root(u);
}

// Walks up from the leaf while the page below holds less than its minimum (I6).
Status KeyTree::rebalance(Update& u, PathStep* path, int depth) {
  for (int d = depth - 1; d >= 0; --d) {
    int parent_level = static_cast<int>(u.meta_.height) - 1 - d;
    int level = parent_level - 1;
    const std::uint8_t* parent;
    if (Status e = read(u, path[d].page, parent_level, parent)) return e;
    const std::uint8_t* node;
    if (Status e = read(u, child(parent, format_, path[d].child_index), level, node)) return e;
    int minimum = level == 0 ? format_.leaf_min() : format_.branch_min();
    if (page_count(node) >= minimum) return {};
    // Pair the page with its left sibling, or with its right one when it is child 0.
    int separator_index = path[d].child_index > 0 ? path[d].child_index - 1 : 0;
    bool merged = false;
    Status e = level == 0 ? rebalance_leaves(u, path[d].page, separator_index, merged)
                          : rebalance_branches(u, path[d].page, level, separator_index, merged);
    if (e) return e;
    if (!merged) return {};
  }
  return {};
}

Status KeyTree::rebalance_leaves(Update& u, std::uint32_t parent_no, int si, bool& merged) {
  const int e_size = format_.entry_size;
  const std::uint8_t* parent;
  if (Status e = read(u, parent_no, 1, parent)) return e;
  std::uint32_t left_no = child(parent, format_, si);
  std::uint32_t right_no = child(parent, format_, si + 1);
  const std::uint8_t *left, *right;
  if (Status e = read(u, left_no, 0, left)) return e;
  if (Status e = read(u, right_no, 0, right)) return e;
  int lc = page_count(left), rc = page_count(right);
  std::vector<std::uint8_t>& all = row_;
  all.resize(std::size_t(lc + rc) * e_size);
  std::memcpy(all.data(), leaf_entry(left, format_, 0), std::size_t(lc) * e_size);
  std::memcpy(&all[std::size_t(lc) * e_size], leaf_entry(right, format_, 0),
              std::size_t(rc) * e_size);
  std::uint32_t right_link = page_link(right);

  std::uint8_t* lw = modify(u, left_no, left);
  if (lc + rc <= format_.leaf_capacity) {
    set_page_header(lw, kLeafPage, 0, lc + rc, right_link);
    std::memcpy(leaf_entry(lw, format_, 0), all.data(), all.size());
    release(u, right_no);
    remove_pair(u, parent_no, 1, si);
    merged = true;
    return {};
  }
  int new_left = (lc + rc) / 2;
  std::uint8_t* rw = modify(u, right_no, right);
  set_page_header(lw, kLeafPage, 0, new_left, right_no);
  std::memcpy(leaf_entry(lw, format_, 0), all.data(), std::size_t(new_left) * e_size);
  set_page_header(rw, kLeafPage, 0, lc + rc - new_left, right_link);
  std::memcpy(leaf_entry(rw, format_, 0), &all[std::size_t(new_left) * e_size],
              std::size_t(lc + rc - new_left) * e_size);
  std::uint8_t* pw = modify(u, parent_no, parent);
  std::memcpy(separator(pw, format_, si), leaf_entry(rw, format_, 0), format_.key_size);
  merged = false;
  return {};
}

Status KeyTree::rebalance_branches(Update& u, std::uint32_t parent_no, int level, int si,
                                   bool& merged) {
  const int k_size = format_.key_size;
  const int pair = pair_size(format_);
  const std::uint8_t* parent;
  if (Status e = read(u, parent_no, level + 1, parent)) return e;
  std::uint32_t left_no = child(parent, format_, si);
  std::uint32_t right_no = child(parent, format_, si + 1);
  const std::uint8_t *left, *right;
  if (Status e = read(u, left_no, level, left)) return e;
  if (Status e = read(u, right_no, level, right)) return e;
  int lc = page_count(left), rc = page_count(right);
  // Child 0 of the left page, then all pairs: the left page's, (parent separator, right child
  // 0), the right page's.
  int total = lc + 1 + rc;
  std::uint32_t first_child = child(left, format_, 0);
  std::vector<std::uint8_t>& pairs = row_;
  pairs.resize(std::size_t(total) * pair);
  std::memcpy(pairs.data(), separator(left, format_, 0), std::size_t(lc) * pair);
  std::uint8_t* middle = &pairs[std::size_t(lc) * pair];
  std::memcpy(middle, separator(parent, format_, si), k_size);
  store_u32(middle + k_size, child(right, format_, 0));
  std::memcpy(middle + pair, separator(right, format_, 0), std::size_t(rc) * pair);

  std::uint8_t* lw = modify(u, left_no, left);
  if (total <= format_.branch_capacity) {
    set_page_header(lw, kBranchPage, level, total, first_child);
    std::memcpy(separator(lw, format_, 0), pairs.data(), pairs.size());
    release(u, right_no);
    remove_pair(u, parent_no, level + 1, si);
    merged = true;
    return {};
  }
  // Pair m goes up to the parent; its child becomes the right page's child 0.
  int m = total / 2;
  const std::uint8_t* up = &pairs[std::size_t(m) * pair];
  std::uint8_t* rw = modify(u, right_no, right);
  set_page_header(lw, kBranchPage, level, m, first_child);
  std::memcpy(separator(lw, format_, 0), pairs.data(), std::size_t(m) * pair);
  set_page_header(rw, kBranchPage, level, total - m - 1, load_u32(up + k_size));
  std::memcpy(separator(rw, format_, 0), up + pair, std::size_t(total - m - 1) * pair);
  std::uint8_t* pw = modify(u, parent_no, parent);
  std::memcpy(separator(pw, format_, si), up, k_size);
  merged = false;
  return {};
}

// Drops separator si and child si+1 of a branch (the right page of a merged pair).
void KeyTree::remove_pair(Update& u, std::uint32_t parent_no, int level, int si) {
  const int pair = pair_size(format_);
  const std::uint8_t* parent;
  read(u, parent_no, level, parent);  // in the update already: cannot fail
  std::uint8_t* pw = modify(u, parent_no, parent);
  int count = page_count(pw);
  std::memmove(separator(pw, format_, si), separator(pw, format_, si + 1),
               std::size_t(count - si - 1) * pair);
  set_page_count(pw, count - 1);
}

Status KeyTree::collapse_root(Update& u) {
  if (u.meta_.height <= 1) return {};
  const std::uint8_t* root;
  if (Status e = read(u, u.meta_.root, static_cast<int>(u.meta_.height) - 1, root)) return e;
  if (page_count(root) > 0) return {};
  std::uint32_t old_root = u.meta_.root;
  u.meta_.root = child(root, format_, 0);
  --u.meta_.height;
  release(u, old_root);
  return {};
}

}  // namespace talveron::data
