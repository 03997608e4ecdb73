#pragma once
// The pages of one key file in memory. Unchanged pages are a read cache of at most `capacity`
// pages, least recently used out first. Changed pages stay in memory until flush(), up to
// `changed_limit` of them: only beyond it does the least recently changed one go to disk in
// mid-session. Writing a page earlier makes nothing safer: the key file is trusted only once
// close has written every page and marked the files current (keyed_file_impl.h), so a session's
// changes wait for close, within a bounded memory. Either kind may exceed its bound while pages
// are pinned or cannot be written. A write that fails leaves the page changed in the cache and
// is remembered (write_error), so that close never marks the files current after a lost write.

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

// The bytes of one page (page_size of them), as the cache and the updates of a tree pass them
// between them; made without clearing, as every use fills it whole first.
using PageBuffer = std::unique_ptr<std::uint8_t[]>;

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
            int capacity, int changed_limit);

  // The page, read on a miss. kInvalidKeyFile for a page that is not sound, or the read's failure.
  Status fetch(std::uint32_t page_no, PageRef& out);
  // A buffer of one page, for new contents of a page: one the cache no longer uses when it has
  // one, so that changing pages allocates (and touches fresh memory) only as the cache grows.
  PageBuffer take_buffer();
  // Makes a buffer from take_buffer() the page's contents, changed; the buffer the page had
  // goes back to the cache. Never fails.
  void install(std::uint32_t page_no, PageBuffer&& bytes);
  // Writes every changed page; the first failure.
  Status flush();

  void set_capacity(int pages);  // of unchanged pages
  int capacity() const { return capacity_; }
  int resident() const { return index_.size(); }
  const Status& write_error() const { return write_error_; }

  // Changes whenever a page leaves memory or gets new contents: a pointer into a page fetched
  // at generation g stays good, unpinned, while generation() is still g.
  std::uint64_t generation() const { return generation_; }

 private:
  friend class PageRef;
  // The two use orders of the index.
  static constexpr int kUnchanged = 0;
  static constexpr int kChanged = 1;
  struct Frame {
    PageBuffer bytes;  // null while the frame is free and gave its buffer away
    bool dirty = false;
    int pins = 0;
  };
  int new_frame(bool with_buffer = true);  // a frame that holds no page yet
  void forget(int frame);
  void drop_unchanged_beyond(int count);  // least recent first, unpinned ones
  void make_room_for_change();  // writes back the least recently changed page when at the limit
  Status write_frame(int frame);

  File& file_;
  std::string name_;
  PageFormat format_;
  std::uint64_t pages_offset_;
  int capacity_;
  int changed_limit_;
  int changed_ = 0;
  std::vector<Frame> frames_;
  std::vector<int> free_frames_;
  std::vector<PageBuffer> spare_;  // buffers that no frame uses
  LruIndex index_;
  Status write_error_;
  std::uint64_t generation_ = 0;
};

}  // namespace talveron::data
