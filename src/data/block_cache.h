#pragma once
// A small read cache of fixed-size blocks of one file, least recently used out first. The
// data file reads its slots through it, so that reading records that lie near one another
// costs one system call per block, not per record. Writes go to the file first and are then
// copied into a cached block (write-through); the cache never holds anything the file lacks.

#include <cstdint>
#include <memory>
#include <vector>

#include "data/fs/file_system.h"
#include "data/lru_index.h"

namespace talveron::data {

class BlockCache {
 public:
  // Blocks start at base_offset; block b covers [base + b*block_size, base + (b+1)*block_size).
  BlockCache(std::uint64_t base_offset, int block_size, int capacity);

  // The bytes of block b as far as the file holds them (fewer than block_size at the end):
  // out points into the cache and stays valid until the next call.
  Status read(File& file, std::uint64_t block, const std::uint8_t*& out, std::size_t& length);
  // Copies bytes just written to the file at offset (relative to base) into a cached block.
  void written(std::uint64_t offset, const std::uint8_t* bytes, std::size_t length);
  void clear();

 private:
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t length = 0;
  };
  int claim_frame();

  std::uint64_t base_;
  int block_size_;
  int capacity_;
  std::vector<Block> blocks_;
  std::vector<int> free_frames_;  // frames that hold no block
  LruIndex index_;
};

}  // namespace talveron::data
