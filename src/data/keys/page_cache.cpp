/*
 * Holds pages in numbered frames, slots of a vector that are used again, with an index that finds
 * a page's frame and keeps unchanged and changed pages in separate use orders. A miss in fetch
 * reads the page into a frame of the unchanged order, and the PageRef handed out pins it. install
 * swaps a caller's buffer into a frame and puts the page in the changed order; write_frame seals
 * the bytes, writes them and moves the page back. Buffers circulate: those that install displaces
 * wait in spare_ until take_buffer hands them out.
 */
#include "data/keys/page_cache.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "data/errors.h"

namespace talveron::data {

PageRef::PageRef(PageCache* cache, int frame) : cache_(cache), frame_(frame) {
  ++cache_->frames_[frame_].pins;
}
PageRef::PageRef(PageRef&& other) noexcept : cache_(other.cache_), frame_(other.frame_) {
  // The pin passes over with the frame number. Emptying the source keeps its destructor from
  // dropping the same pin a second time.
  other.cache_ = nullptr;
}
PageRef& PageRef::operator=(PageRef&& other) noexcept {
  if (this != &other) {
    release();
    cache_ = other.cache_;
    frame_ = other.frame_;
    other.cache_ = nullptr;
  }
  return *this;
}
PageRef::~PageRef() { release(); }

void PageRef::release() {
  if (cache_) --cache_->frames_[frame_].pins;
  cache_ = nullptr;
}

// Looks the frame up at each call because frames_ may move its elements when it grows; the page
// buffer itself stays where it is. The ref must not be empty.
const std::uint8_t* PageRef::data() const { return cache_->frames_[frame_].bytes.get(); }

PageCache::PageCache(File& file, std::string name, const PageFormat& format,
                     std::uint64_t pages_offset, int capacity, int changed_limit)
    : file_(file),
      name_(std::move(name)),
      format_(format),
      pages_offset_(pages_offset),
      capacity_(std::max(1, capacity)),
      changed_limit_(std::max(1, changed_limit)) {}

// The frame must hold a page, as the file position comes from its number: with pages of 4096
// bytes, page 3 starts 8192 bytes after pages_offset_.
Status PageCache::write_frame(int frame) {
  Frame& f = frames_[frame];
  std::uint32_t page_no = static_cast<std::uint32_t>(index_.id_of(frame));
  seal_page(f.bytes.get(), format_.page_size);
  Status s = file_.write_at(pages_offset_ + std::uint64_t(page_no - 1) * format_.page_size,
                            {f.bytes.get(), std::size_t(format_.page_size)});
  if (s.failed()) {
    // Only the first failure is kept. The frame stays dirty and in the changed order, so a later
    // flush tries it again.
    if (!write_error_.failed()) write_error_ = s;
    return s;
  }
  f.dirty = false;
  --changed_;
  index_.move_to(frame, kUnchanged);
  return {};
}

// The frame returned is in neither the index nor free_frames_: the caller must insert it or push
// it back. Adding a frame can move the others, so a Frame reference taken before this call must
// not be used after it.
int PageCache::new_frame(bool with_buffer) {
  if (free_frames_.empty()) {
    frames_.emplace_back();
    free_frames_.push_back(static_cast<int>(frames_.size()) - 1);
  }
  int frame = free_frames_.back();
  free_frames_.pop_back();
  Frame& f = frames_[frame];
  if (with_buffer && !f.bytes) f.bytes = take_buffer();
  f.dirty = false;
  f.pins = 0;
  return frame;
}

PageBuffer PageCache::take_buffer() {
  if (spare_.empty()) return std::make_unique_for_overwrite<std::uint8_t[]>(format_.page_size);
  PageBuffer buffer = std::move(spare_.back());
  spare_.pop_back();
  return buffer;
}

// The frame keeps its buffer for the next page that new_frame puts there. The new generation tells
// holders of unpinned pointers that the bytes may soon be another page's.
void PageCache::forget(int frame) {
  assert(!frames_[frame].dirty && frames_[frame].pins == 0);
  index_.erase(frame);
  free_frames_.push_back(frame);
  ++generation_;
}

void PageCache::drop_unchanged_beyond(int count) {
  // Pinned pages are passed over, so more than count may remain. The next frame is looked up
  // before forget takes this one out of the index.
  int frame = index_.least_recent(kUnchanged);
  while (frame != LruIndex::kNone && index_.size() - changed_ > count) {
    int newer = index_.newer(frame);
    if (frames_[frame].pins == 0) forget(frame);
    frame = newer;
  }
}

// The page written leaves memory, so that the read cache of unchanged pages stays as it was.
// When the write fails, the page stays changed and the limit is passed: nothing is lost, and
// close will not mark the files current.
void PageCache::make_room_for_change() {
  if (changed_ < changed_limit_) return;
  for (int frame = index_.least_recent(kChanged); frame != LruIndex::kNone;
       frame = index_.newer(frame)) {
    // At most one page is written for each call, the least recent one without a pin. After a
    // failed write the loop does not go on to the next page.
    if (frames_[frame].pins > 0) continue;
    if (write_frame(frame).ok()) forget(frame);
    return;
  }
}

Status PageCache::fetch(std::uint32_t page_no, PageRef& out) {
  int frame = index_.find(page_no);
  if (frame != LruIndex::kNone) {
    index_.touch(frame);
    out = PageRef(this, frame);
    return {};
  }
  // Leaves room for the page about to be read: with a capacity of 8, at most 7 unchanged pages
  // stay, pinned ones aside.
  drop_unchanged_beyond(capacity_ - 1);
  frame = new_frame();
  Frame& f = frames_[frame];
  auto got = file_.read_at(pages_offset_ + std::uint64_t(page_no - 1) * format_.page_size,
                           {f.bytes.get(), std::size_t(format_.page_size)});
  Status status = got.status;
  // A read that succeeds but comes back short, as past the end of the file, counts as damage too.
  if (got.ok() &&
      (got.value != std::size_t(format_.page_size) || !page_is_sound(f.bytes.get(), format_))) {
    status =
        Status(error::kInvalidKeyFile, name_ + ": page " + std::to_string(page_no) + " is damaged");
  }
  if (status.failed()) {
    // The index has not seen the page yet, so giving the frame back is all the undoing a failed
    // read needs.
    free_frames_.push_back(frame);
    return status;
  }
  index_.insert(page_no, frame, kUnchanged);
  out = PageRef(this, frame);
  return {};
}

void PageCache::install(std::uint32_t page_no, PageBuffer&& bytes) {
  assert(page_no >= 1 && bytes);
  int frame = index_.find(page_no);
  if (frame == LruIndex::kNone) {
    // Room is made first, so that a frame freed by the write can be taken by new_frame at once.
    make_room_for_change();
    frame = new_frame(false);  // it takes the buffer given
    index_.insert(page_no, frame, kChanged);
    ++changed_;
  } else if (!frames_[frame].dirty) {
    // The page is still in the unchanged order here, so the search for a changed page to write
    // cannot pick this one.
    make_room_for_change();
    index_.move_to(frame, kChanged);
    ++changed_;
  } else {
    index_.touch(frame);
  }
  Frame& f = frames_[frame];
  // After the swap, bytes holds what the frame had: the page's old contents or a buffer left in a
  // free frame, or null for a new frame. An earlier pointer from data() now points into a spare
  // buffer, which is why the generation steps.
  f.bytes.swap(bytes);
  if (bytes) spare_.push_back(std::move(bytes));
  f.dirty = true;
  ++generation_;
}

Status PageCache::flush() {
  Status first_error;
  for (int frame = index_.least_recent(kChanged); frame != LruIndex::kNone;) {
    int newer = index_.newer(frame);  // before write_frame moves it to the unchanged pages
    Status s = write_frame(frame);
    // A failure does not stop the loop: the remaining pages are still written, and the first error
    // is the one returned.
    if (s.failed() && !first_error.failed()) first_error = s;
    frame = newer;
  }
  return first_error;
}

void PageCache::set_capacity(int pages) {
  capacity_ = std::max(1, pages);
  drop_unchanged_beyond(capacity_);
  // Give back the memory of the frames that hold nothing; new_frame allocates it again.
  for (int frame : free_frames_) frames_[frame].bytes.reset();
  spare_.clear();
}

}  // namespace talveron::data
