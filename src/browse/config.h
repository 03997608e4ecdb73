#pragma once
// What a list is, as data: the file it browses, the key it follows, the page it holds and where
// its rows go. One constant per list, in the list's own file with its window; the engine and the
// page routines read it and hold no code of their own for any list. A list restricted to one value
// of its key's leading field (the cities of one state) adds a RangeLimit, which carries the value
// it is held at.

#include <cstdint>
#include <span>
#include <string_view>

namespace talveron::context {
struct ProgramContext;
}

namespace talveron::browse {

// The procedure a list calls for an add, a change or a delete (ACTION 1, 2 or 3, the record
// buffer filled). It sets ACTION to 0 when it carried the request out and leaves it otherwise;
// after an add or change the written record is the file's current record.
using UpdateProcedure = void (*)(context::ProgramContext&);

// What a list's own steps may do with the running list (the engine implements it).
class BrowseControl {
 public:
  virtual context::ProgramContext& context() = 0;
  // The list's first page, highlighted on row 1, after the list has found records to show.
  virtual void show_first_page() = 0;

 protected:
  ~BrowseControl() = default;
};

// After a step of a list's own: whether the list goes on or closes.
enum class Step { kPass, kClose };

// What a list adds to the engine: a field of its own in front of the list (the state field of
// the cities of a state) and what it does on opening and at the top of every pass. The list
// owns the object, which may hold its working state.
class ListSteps {
 public:
  virtual ~ListSteps() = default;
  // On opening, before any page is built: whether the engine builds the first page now (a
  // list that lists nothing until its own field has run says no).
  virtual bool opening(BrowseControl&) { return true; }
  // At the top of every pass, once ACTION has its entry value again.
  virtual void pass(BrowseControl&) {}
  // The list's own field `field` has completed.
  virtual Step own_field(BrowseControl&, int /*field*/) { return Step::kPass; }
};

// The data file a list browses, by its role in the program.
enum class ListFile { kZip, kSta };

// A display field of a list row: which page entry field it shows (a position in the entry
// fields, 0-based), and where (window column, 1-based, and width).
struct ListColumn {
  int entry_field;
  int column;
  int width;
};

// The restriction of a list to the records whose value in the browse key's leading field is
// the one the browse holds in its own state (its chosen state). The page then starts its top
// and bottom at the ends of that value's records and stops reading at the first record outside
// them; the record buffer holds the value at the top of every pass, and in every add and locate,
// so that a new record starts with it and a search stays among its records. The browse owns the
// object; it must outlive every page routine that uses it.
class RangeLimit {
 public:
  virtual ~RangeLimit() = default;
  // The browse key's leading field (a record field index).
  virtual int leading_field() const = 0;
  // The value the list is held at, as the browse's state holds it at this moment.
  virtual std::string_view held_value() const = 0;
  // Whether a record whose leading field holds `value` belongs to the list: the value equals
  // the held one as the key compares them, without regard to case and to trailing blanks. A
  // record stored with "tx" lies among the TX records in the key's order, so it belongs to a
  // list held at "TX"; were it left out, reading would stop at it and hide the records beyond.
  virtual bool holds(std::string_view value) const;
};

struct ListConfig {
  ListFile file;
  int browse_key;     // the key whose order the list follows
  int locate_target;  // the record field the locate text goes into: the key's first component
  int locate_max;     // most characters of the locate text, the locate field's width
  int page_rows;      // rows of the list, most entries of the page
  int scroll_rows;    // the rectangle a one-row move scrolls
  int scroll_cols;
  std::span<const int> entry_fields;    // record fields copied into a page entry, in entry order
  std::span<const int> key_fields;      // the key's fields, copied back before a reposition
  std::span<const ListColumn> columns;  // the display fields of one list row
  const RangeLimit* range_limit = nullptr;  // none: the list holds the whole file
  // None: every step runs without the call, so ACTION keeps the request and the list stays as
  // it is for a request not carried out.
  UpdateProcedure update = nullptr;
  ListSteps* steps = nullptr;  // none: the engine's steps alone
  // Whether the key line ends with the number of records in the file: for a list of the whole
  // file, where the keys count them for nothing (data::KeyedFile::records()).
  bool counts_records = false;
};

// Whether the configuration holds together: at least one row, each key field copied back is
// among the entry fields, each column shows an entry field. The list constants are checked when
// the program compiles.
constexpr bool well_formed(const ListConfig& config) {
  if (config.page_rows < 1 || config.locate_max < 1) return false;
  for (int key_field : config.key_fields) {
    bool present = false;
    for (int entry_field : config.entry_fields) present = present || entry_field == key_field;
    if (!present) return false;
  }
  for (const ListColumn& column : config.columns) {
    if (column.entry_field < 0 ||
        column.entry_field >= static_cast<int>(config.entry_fields.size()))
      return false;
  }
  return true;
}

}  // namespace talveron::browse
