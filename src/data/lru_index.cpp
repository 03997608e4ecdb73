/*
 * Maps 64-bit ids to frame numbers through a hash table and links the same frames into lists by
 * order of use. The table holds only frame numbers, and a probe reads the id back from the frame's
 * link, so that id must not change while the frame is in the table. insert and erase update both
 * structures, while touch and move_to change only the lists.
 */
#include "data/lru_index.h"

namespace talveron::data {

// The mask stands in for a modulus only because the table size is a power of two: 16 at first,
// then doubled. The table must not be empty here.
std::size_t LruIndex::slot_of(std::uint64_t id) const {
  // Fibonacci hashing spreads consecutive block and page numbers over the table.
  return static_cast<std::size_t>((id * 0x9E3779B97F4A7C15ull) >> 20) & (table_.size() - 1);
}

int LruIndex::find(std::uint64_t id) const {
  if (table_.empty()) return kNone;
  // insert keeps at least half the slots empty, so the probe always reaches a kNone and ends.
  for (std::size_t s = slot_of(id);; s = (s + 1) & (table_.size() - 1)) {
    int frame = table_[s];
    if (frame == kNone) return kNone;
    if (links_[frame].id == id) return frame;
  }
}

void LruIndex::grow_table() {
  std::vector<int> old = std::move(table_);
  table_.assign(old.empty() ? 16 : old.size() * 2, kNone);
  for (int frame : old) {
    if (frame == kNone) continue;
    std::size_t s = slot_of(links_[frame].id);
    while (table_[s] != kNone) s = (s + 1) & (table_.size() - 1);
    table_[s] = frame;
  }
}

void LruIndex::insert(std::uint64_t id, int frame, int list) {
  if (static_cast<std::size_t>(frame) >= links_.size()) links_.resize(frame + 1);
  // With 16 slots the ninth frame doubles the table, as 9 * 2 = 18 exceeds 16.
  if (static_cast<std::size_t>(count_ + 1) * 2 > table_.size()) grow_table();
  Link& link = links_[frame];
  link.id = id;
  link.list = list;
  link.used = true;
  std::size_t s = slot_of(id);
  while (table_[s] != kNone) s = (s + 1) & (table_.size() - 1);
  table_[s] = frame;
  ++count_;
  push_newest(frame);
}

void LruIndex::erase(int frame) {
  if (frame < 0 || static_cast<std::size_t>(frame) >= links_.size()) return;
  Link& link = links_[frame];
  if (!link.used) return;
  // Find the frame's slot, empty it, and shift later members of its probe run back so that
  // no lookup stops early at the hole.
  std::size_t mask = table_.size() - 1;
  std::size_t hole = slot_of(link.id);
  while (table_[hole] != frame) hole = (hole + 1) & mask;
  table_[hole] = kNone;
  // With the hole at 3, a member at 5 whose home is 2 moves to 3 and leaves the hole at 5; one
  // whose home is 4 stays, since its lookup starts past the hole.
  for (std::size_t s = (hole + 1) & mask; table_[s] != kNone; s = (s + 1) & mask) {
    std::size_t home = slot_of(links_[table_[s]].id);
    // The member at s may move to the hole unless its home lies cyclically in (hole, s].
    bool home_after_hole = hole <= s ? (home > hole && home <= s) : (home > hole || home <= s);
    if (!home_after_hole) {
      table_[hole] = table_[s];
      table_[s] = kNone;
      hole = s;
    }
  }
  unlink(frame);
  link.used = false;
  --count_;
}

void LruIndex::touch(int frame) {
  if (newest_[links_[frame].list] == frame) return;
  unlink(frame);
  push_newest(frame);
}

void LruIndex::move_to(int frame, int list) {
  // unlink repairs the ends of the list named in the link, so it must run before that list
  // changes.
  unlink(frame);
  links_[frame].list = list;
  push_newest(frame);
}

void LruIndex::unlink(int frame) {
  Link& link = links_[frame];
  if (link.older != kNone) links_[link.older].newer = link.newer;
  else oldest_[link.list] = link.newer;
  if (link.newer != kNone) links_[link.newer].older = link.older;
  else newest_[link.list] = link.older;
  link.older = link.newer = kNone;
}

void LruIndex::push_newest(int frame) {
  Link& link = links_[frame];
  int& newest = newest_[link.list];
  link.older = newest;
  link.newer = kNone;
  if (newest != kNone) links_[newest].newer = frame;
  newest = frame;
  if (oldest_[link.list] == kNone) oldest_[link.list] = frame;
}

}  // namespace talveron::data
