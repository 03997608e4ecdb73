#include "browse/page.h"

#include <limits>

namespace talveron::browse {

Page::Page(const ListConfig& config, data::KeyedFile& file, PagePainter& painter)
    : config_(config), file_(file), painter_(painter) {}

void Page::load_top() {
  entries_.clear();
  set_at_end(-1);
  for (int i = 0; i < config_.page_rows; ++i) {
    pull_next();
    if (!state.found) break;
  }
  state.cur_row = 1;
  paint_page();
}

void Page::load_bottom() {
  const int kept_row = state.cur_row;
  entries_.clear();
  set_at_end(+1);
  for (int i = 0; i < config_.page_rows; ++i) {
    pull_prev();
    if (!state.found) break;
  }
  state.cur_row = kept_row;
  paint_page();
}

// The end of the list: the buffer cleared to the lowest (highest) values together with the
// record number 0 (the highest) bound the list's records from below (above). Without a range
// limit SET by the key alone does it; with one, the leading field is held at the range's value,
// so the bound falls just before (after) that value's records.
void Page::set_at_end(int direction) {
  file_.clear(direction);
  const std::int32_t rec_no = direction < 0 ? 0 : std::numeric_limits<std::int32_t>::max();
  const RangeLimit* limit = config_.range_limit;
  if (limit == nullptr) {
    file_.set(config_.browse_key);
    return;
  }
  file_.set_field(limit->leading_field(), limit->held_value());
  file_.set_at_value(config_.browse_key, rec_no);
}

void Page::load_at_target() {
  file_.set_at_value(config_.browse_key, state.target_rec);
  if (state.target_rec == 0) {
    // Highlight the record at or after the value, and step back so that the fill reads it.
    file_.next();
    state.target_rec = file_.pointer();
    file_.skip(-1);
  }
  entries_.clear();
  load_forward();
}

void Page::load_forward() {
  const bool started_empty = entries_.empty();
  for (int i = 0; i < config_.page_rows; ++i) {
    pull_next();
    if (state.found) continue;
    // A page that began empty and reached the end is shown as the last page, which holds the
    // target if it is near the end; a moving page just stops there.
    if (started_empty) {
      load_bottom();
      return;
    }
    break;
  }
  paint_page();
}

void Page::load_backward() {
  for (int i = 0; i < config_.page_rows; ++i) {
    pull_prev();
    if (!state.found) break;
  }
  paint_page();
}

// SET with the first entry's key value and record number finds that record itself, or the
// place where it was when it has been deleted, so the fill starts there. The engine calls this
// and the anchors only on a page with an entry; on an empty one they do nothing.
void Page::reload_same() {
  if (entries_.empty()) return;
  const PageEntry first = entries_.front();
  key_from_entry(first);
  file_.set_at_value(config_.browse_key, first.rec_no);
  entries_.clear();
  load_forward();
}

void Page::row_down() {
  anchor_after_page();
  pull_next();
  if (!state.found) return;
  painter_.scroll_rows(1);
  entry_to_screen(entries_.back());
}

void Page::row_up() {
  anchor_before_page();
  pull_prev();
  if (!state.found) return;
  painter_.scroll_rows(-1);
  entry_to_screen(entries_.front());
}

void Page::page_down() {
  anchor_after_page();
  load_forward();
}

void Page::page_up() {
  anchor_before_page();
  load_backward();
}

// The read returns the entry's own record, so the next NEXT (PREVIOUS) reads past the page.
void Page::anchor_after_page() {
  if (entries_.empty()) return;
  key_from_entry(entries_.back());
  file_.set_at_value(config_.browse_key, entries_.back().rec_no);
  file_.next();
}

void Page::anchor_before_page() {
  if (entries_.empty()) return;
  key_from_entry(entries_.front());
  file_.set_at_value(config_.browse_key, entries_.front().rec_no);
  file_.previous();
}

// EOF looks ahead, so the NEXT it guards reads a record.
void Page::pull_next() {
  state.found = false;
  if (file_.eof()) return;
  file_.next();
  if (!in_range()) return;
  state.found = true;
  entries_.push_back(entry_from_record());
  if (static_cast<int>(entries_.size()) > config_.page_rows) entries_.erase(entries_.begin());
}

void Page::pull_prev() {
  state.found = false;
  if (file_.bof()) return;
  file_.previous();
  if (!in_range()) return;
  state.found = true;
  entries_.insert(entries_.begin(), entry_from_record());
  if (static_cast<int>(entries_.size()) > config_.page_rows) entries_.pop_back();
}

// A record outside the range is not taken; the held value goes back into the buffer, so that
// a locate made next searches within the range.
bool Page::in_range() {
  const RangeLimit* limit = config_.range_limit;
  if (limit == nullptr) return true;
  if (limit->holds(file_.field(limit->leading_field()))) return true;
  file_.set_field(limit->leading_field(), limit->held_value());
  return false;
}

void Page::paint_page() {
  int highlight = state.cur_row;
  const int count = static_cast<int>(entries_.size());
  for (int n = 1; n <= count; ++n) {
    state.cur_row = n;
    entry_to_screen(entries_[static_cast<std::size_t>(n - 1)]);
    if (entries_[static_cast<std::size_t>(n - 1)].rec_no == state.target_rec) highlight = n;
  }
  for (int row = count + 1; row <= config_.page_rows; ++row) {
    state.cur_row = row;
    painter_.blank_row(row);
  }
  state.cur_row = highlight;
  state.target_rec = 0;
  file_.clear();
}

PageEntry Page::entry_from_record() const {
  PageEntry entry{.rec_no = file_.pointer(), .fields = {}};
  entry.fields.reserve(config_.entry_fields.size());
  for (int field : config_.entry_fields) entry.fields.emplace_back(file_.field(field));
  return entry;
}

void Page::key_from_entry(const PageEntry& entry) {
  for (int field : config_.key_fields) file_.set_field(field, entry_field(entry, field));
}

std::string_view Page::entry_field(const PageEntry& entry, int record_field) const {
  for (std::size_t i = 0; i < config_.entry_fields.size(); ++i) {
    if (config_.entry_fields[i] == record_field) return entry.fields[i];
  }
  return {};  // well_formed() rules this out for the key fields
}

void Page::entry_to_screen(const PageEntry& entry) { painter_.show_row(state.cur_row, entry); }

// A row without an entry reads record number 0, which fails as a vanished record does.
void Page::read_selected() {
  const int row = state.cur_row;
  if (row < 1 || row > static_cast<int>(entries_.size())) {
    file_.get(0);
    return;
  }
  file_.get(entries_[static_cast<std::size_t>(row - 1)].rec_no);
}

}  // namespace talveron::browse
