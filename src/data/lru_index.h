#pragma once
// The bookkeeping shared by the two caches: which frame holds which block or page, and the
// frames in order of last use. Frames are small integers owned by the cache; this class only
// maps ids to frames and orders them, and allocates nothing once it has reached its size.
// Each frame is in one of two use orders (lists), so that a cache can keep two kinds of frames
// apart, as the page cache does its unchanged and its changed pages; the block cache uses one.

#include <cstdint>
#include <vector>

namespace talveron::data {

class LruIndex {
 public:
  static constexpr int kNone = -1;
  static constexpr int kLists = 2;

  // The frame holding id, or kNone.
  int find(std::uint64_t id) const;
  // Records that frame holds id and makes it the most recently used of its list. The frame must
  // be free.
  void insert(std::uint64_t id, int frame, int list = 0);
  // Forgets the frame's id; the frame leaves its use order.
  void erase(int frame);
  void touch(int frame);  // most recently used of its list
  // Moves the frame to another list, as its most recently used.
  void move_to(int frame, int list);

  // A list's use order, least recent first: least_recent(list), then newer(frame) until kNone.
  int least_recent(int list = 0) const { return oldest_[list]; }
  int newer(int frame) const { return links_[frame].newer; }
  std::uint64_t id_of(int frame) const { return links_[frame].id; }
  bool holds(int frame) const {
    return frame >= 0 && static_cast<std::size_t>(frame) < links_.size() && links_[frame].used;
  }
  int size() const { return count_; }

 private:
  struct Link {
    std::uint64_t id = 0;
    int older = kNone;
    int newer = kNone;
    int list = 0;
    bool used = false;
  };
  void unlink(int frame);
  void push_newest(int frame);
  std::size_t slot_of(std::uint64_t id) const;
  void grow_table();

  std::vector<Link> links_;  // by frame
  std::vector<int> table_;   // open addressing, linear probing; kNone marks an empty slot
  int oldest_[kLists] = {kNone, kNone};
  int newest_[kLists] = {kNone, kNone};
  int count_ = 0;
};

}  // namespace talveron::data
