#pragma once
// The pages of one key file in memory, least recently used out first, at most `capacity` of
// them unless more are pinned or cannot be written. A page changes only in the cache; it goes
// to disk when it is evicted or on flush(). A write that fails leaves the page dirty in the
// cache and is remembered (write_error), so that close never marks the files current after a
// lost write.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/errors.h"
#include "data/fs/file_system.h"
#include "data/keys/key_page.h"
#include "data/lru_index.h"

namespace talveron::data {

class PageCache;

// A pinned page: it stays in memory, unchanged by eviction, while the ref lives.
class PageRef {
 public:
  PageRef() = default;
  PageRef(PageCache* cache, int frame);
  PageRef(PageRef&& other) noexcept;
  PageRef& operator=(PageRef&& other) noexcept;
  PageRef(const PageRef&) = delete;
  PageRef& operator=(const PageRef&) = delete;
  ~PageRef();

  const std::uint8_t* data() const;
  explicit operator bool() const { return cache_ != nullptr; }

 private:
  void release();
  PageCache* cache_ = nullptr;
  int frame_ = -1;
};

class PageCache {
 public:
  // Page n (n >= 1) lies at pages_offset + (n - 1) * page_size; name is the file's, for the
  // detail of a damaged page.
  PageCache(File& file, std::string name, const PageFormat& format, std::uint64_t pages_offset,
            int capacity);

  // The page, read on a miss. kInvalidKeyFile for a page that is not sound, or the read's failure.
  Status fetch(std::uint32_t page_no, PageRef& out);
  // Puts new contents for a page in the cache, dirty. Never fails.
  void install(std::uint32_t page_no, const std::uint8_t* bytes);
  // Writes every dirty page; the first failure.
  Status flush();

  void set_capacity(int pages);
  int capacity() const { return capacity_; }
  int resident() const { return index_.size(); }
  const Status& write_error() const { return write_error_; }

 private:
  friend class PageRef;
  struct Frame {
    std::unique_ptr<std::uint8_t[]> bytes;
    bool dirty = false;
    int pins = 0;
  };
  int claim_frame();  // a free frame, evicting if the cache is full
  bool evict_one();   // writes back and frees the least recent unpinned page
  Status write_frame(int frame);
  void shrink_to_capacity();

  File& file_;
  std::string name_;
  PageFormat format_;
  std::uint64_t pages_offset_;
  int capacity_;
  std::vector<Frame> frames_;
  std::vector<int> free_frames_;
  LruIndex index_;
  Status write_error_;
};

}  // namespace talveron::data
