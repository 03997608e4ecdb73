#pragma once
// The physical floor under a durable ADD: one write of a record slot's size into a file whose
// blocks are already on disk, then fdatasync. No keyed file can make an ADD durable for less on
// the same disk, so ours / floor says how far ADD is from the limit.

#include <cstddef>
#include <cstdint>
#include <string>

namespace talveron::bench {

class SyncFloor {
 public:
  // Creates path filled with zeros for `writes` slots of slot_size bytes and syncs it, so the
  // timed writes change no block allocation and no file size. Removes the file when done.
  SyncFloor(std::string path, int writes, std::size_t slot_size);
  ~SyncFloor();
  SyncFloor(const SyncFloor&) = delete;
  SyncFloor& operator=(const SyncFloor&) = delete;

  // Writes the next slot (offsets grow by slot_size, as appended records do) and syncs it;
  // returns the nanoseconds that took. Throws once the preallocated slots are used up.
  double write_next();

 private:
  std::string path_;
  int fd_ = -1;
  int writes_;
  std::size_t slot_size_;
  int written_ = 0;
};

}  // namespace talveron::bench
