#pragma once
// The page of a list and the routines that build and move it. The page holds at most page_rows
// entries in browse-key order, each the record number and copies of the entry fields of one
// record; it is re-read from the keyed file on every move, so it always shows the file as it is.
//
// The routines share a small working state with the engine that drives them: cur_row (the
// highlighted row, 1-based; the list's repeat group reads and writes it), target_rec (the
// record to highlight at the next paint_page, 0 for none) and found (whether the last pull_next
// or pull_prev read a record).
//
// Contracts the engine relies on:
//   - every routine that ends in paint_page leaves the record buffer blank and target_rec 0;
//   - a pull_next or pull_prev that finds a record leaves it in the record buffer, and the
//     page's last (first) entry is then that record;
//   - a routine that finds nothing at an end of the file leaves the page as it was (and the
//     rows that paint_page draws from it).
// The routines know the screen only through a PagePainter; rows are numbered 1 to page_rows.

#include <cstdint>
#include <string>
#include <vector>

#include "browse/config.h"
#include "data/keyed_file.h"

namespace talveron::browse {

// One row of the list: the record's number as the file reported it, and the page entry fields
// of the record in entry order, each at its field's full width.
struct PageEntry {
  std::int32_t rec_no = 0;
  std::vector<std::string> fields;

  friend bool operator==(const PageEntry&, const PageEntry&) = default;
};

// Where the page routines draw the list rows.
class PagePainter {
 public:
  virtual ~PagePainter() = default;
  virtual void show_row(int row, const PageEntry& entry) = 0;  // the entry's columns on that row
  virtual void blank_row(int row) = 0;  // the row's rectangle of the point field, blank
  // The list's rows moved `count` rows up (> 0) or down (< 0) on the display, the freed row
  // blank: a one-row move draws only its new row.
  virtual void scroll_rows(int count) = 0;
};

// The working state shared by the page routines and the engine.
struct PageState {
  int cur_row = 1;
  std::int32_t target_rec = 0;
  bool found = false;
};

class Page {
 public:
  // The file is the list's data file, open; config, file and painter must outlive the page.
  Page(const ListConfig& config, data::KeyedFile& file, PagePainter& painter);

  PageState state;  // read and set by the engine between routines

  const std::vector<PageEntry>& entries() const { return entries_; }
  void clear() { entries_.clear(); }  // empties the page (when the list closes)

  // The moves of the list keys. row_down (Down on the last row): one record more after the page,
  // the rows scrolled up one and the new entry drawn on row cur_row; row_up (Up on the first
  // row) the same before the page. found tells whether there was a record; without one nothing
  // moves. page_down and page_up (PgDn, PgUp): the page after or before this one; the highlight
  // keeps its row, and at an end of the list the page stops there.
  void row_down();
  void row_up();
  void page_down();
  void page_up();

  // The first page of the list, highlighted on row 1.
  void load_top();
  // The last page of the list; the highlight keeps its row.
  void load_bottom();
  // The page from the record to highlight on: target_rec, whose key value the record buffer
  // holds; with target_rec 0, the first record at or after the buffer's key value.
  void load_at_target();
  // Fills the page forward from the file's position. On an empty page that cannot be filled,
  // the list's last page instead (so a page near the end shows the last page_rows records).
  void load_forward();
  // Fills the page backward from the file's position.
  void load_backward();
  // The page again from its first entry's record, or from the one after it when that record is
  // gone. Does nothing on an empty page.
  void reload_same();
  // Positions the file on the record of the page's last (first) entry, so that pull_next
  // (pull_prev) reads the record after (before) the page. Do nothing on an empty page.
  void anchor_after_page();
  void anchor_before_page();
  // Reads one record past the page's end (before its start) into it; sets found.
  void pull_next();
  void pull_prev();
  // Draws the page's rows, blanks the rest, and highlights target_rec if it is on the page
  // (else the row cur_row held); then target_rec = 0 and the record buffer is blank.
  void paint_page();
  // A page entry from the record buffer and the file's current record number.
  PageEntry entry_from_record() const;
  // The entry's key fields back into the record buffer.
  void key_from_entry(const PageEntry& entry);
  // The entry on row cur_row.
  void entry_to_screen(const PageEntry& entry);
  // Reads the record of the entry on row cur_row (the file's last error tells whether it could).
  void read_selected();

 private:
  // Positions the file at one end of the list for load_top (direction -1) or load_bottom (+1).
  void set_at_end(int direction);
  // After a NEXT or PREVIOUS: whether the record read belongs to the list.
  bool in_range();
  std::string_view entry_field(const PageEntry& entry, int record_field) const;

  const ListConfig& config_;
  data::KeyedFile& file_;
  PagePainter& painter_;
  std::vector<PageEntry> entries_;
};

}  // namespace talveron::browse
