/*
 * Keeps file blocks in frames, buffers known by their position in blocks_, while the index maps
 * block numbers to frames and tracks their use. Between calls a frame is either indexed or in
 * free_frames_, so evicting and clearing keep the buffers for reuse. Reads fill frames; writes
 * only update blocks already cached.
 */
#include "data/block_cache.h"

#include <algorithm>
#include <cstring>

namespace talveron::data {

BlockCache::BlockCache(std::uint64_t base_offset, int block_size, int capacity)
    : base_(base_offset), block_size_(block_size), capacity_(std::max(1, capacity)) {}

int BlockCache::claim_frame() {
  if (!free_frames_.empty()) {
    int frame = free_frames_.back();
    free_frames_.pop_back();
    return frame;
  }
  if (static_cast<int>(blocks_.size()) < capacity_) {
    blocks_.push_back(Block{std::make_unique<std::uint8_t[]>(block_size_), 0});
    return static_cast<int>(blocks_.size()) - 1;
  }
  // No frame is free and none may be added, so all are indexed and one can be evicted.
  int frame = index_.least_recent();
  index_.erase(frame);
  return frame;
}

Status BlockCache::read(File& file, std::uint64_t block, const std::uint8_t*& out,
                        std::size_t& length) {
  int frame = index_.find(block);
  if (frame == LruIndex::kNone) {
    frame = claim_frame();
    Block& b = blocks_[frame];
    auto got = file.read_at(base_ + block * block_size_, {b.bytes.get(), std::size_t(block_size_)});
    if (!got.ok()) {
      // A claimed frame is in neither the index nor the free list, so it would be lost unless
      // returned here.
      free_frames_.push_back(frame);
      return got.status;
    }
    b.length = got.value;
    index_.insert(block, frame);
  } else {
    index_.touch(frame);
  }
  out = blocks_[frame].bytes.get();
  length = blocks_[frame].length;
  return {};
}

void BlockCache::written(std::uint64_t offset, const std::uint8_t* bytes, std::size_t length) {
  while (length > 0) {
    std::uint64_t block = offset / block_size_;
    std::size_t at = offset % block_size_;
    // With 512-byte blocks, 20 bytes at offset 500 split into 12 and 8.
    std::size_t n = std::min(length, std::size_t(block_size_) - at);
    int frame = index_.find(block);
    if (frame != LruIndex::kNone) {
      Block& b = blocks_[frame];
      // A write starting at the cached end extends the block: length 100 and 20 bytes at 100 give
      // 120.
      if (at <= b.length) {
        std::memcpy(b.bytes.get() + at, bytes, n);
        b.length = std::max(b.length, at + n);
      } else {
        index_.erase(frame);  // a gap the cache never saw: read the block afresh next time
        free_frames_.push_back(frame);
      }
    }
    offset += n;
    bytes += n;
    length -= n;
  }
}

void BlockCache::clear() {
  for (int frame = 0; frame < static_cast<int>(blocks_.size()); ++frame) {
    if (index_.holds(frame)) {
      index_.erase(frame);
      free_frames_.push_back(frame);
    }
  }
}

}  // namespace talveron::data
