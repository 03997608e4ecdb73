// The page routines against a real keyed file in memory, with a painter that records the rows.
// Lists of three rows keep the fixtures small; the ends of the file, equal key values, mixed
// case and a range limit are each a table of cases.

#include "browse/page.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browse/lists.h"
#include "data/testing/memory_file_system.h"
#include "tests/data/data_test_support.h"

namespace talveron::browse {
namespace {

using data::testing::buffer_of;
using data::testing::write_file_set;
using data::testing::zip_record;
namespace zip = data::zip;
using Numbers = std::vector<std::int32_t>;

// The rows as drawn: the record number shown on each row, 0 for a blank row; and the scrolls.
class RecordingPainter : public PagePainter {
 public:
  std::map<int, std::int32_t> rows;
  std::vector<int> scrolls;
  void show_row(int row, const PageEntry& entry) override { rows[row] = entry.rec_no; }
  void blank_row(int row) override { rows[row] = 0; }
  void scroll_rows(int count) override { scrolls.push_back(count); }
};

// Record numbers 1 to 9. City order: 1 2 3 9 4 6 5 7 8 (Austin and AUSTIN have equal key
// values, 3 and 9 are the same record twice, PORTLAND is in two states). ZIP order:
// 3 9 6 4 1 2 8 7 5.
std::vector<std::string> cities() {
  return {zip_record("Austin", "TX", "78701"),   zip_record("AUSTIN", "TX", "78701"),
          zip_record("BOSTON", "MA", "02101"),   zip_record("DALLAS", "TX", "75201"),
          zip_record("PORTLAND", "OR", "97201"), zip_record("PORTLAND", "ME", "04101"),
          zip_record("SAN JOSE", "CA", "95101"), zip_record("SANDY", "UT", "84070"),
          zip_record("BOSTON", "MA", "02101")};
}

ListConfig three_rows(ListConfig config) {
  config.page_rows = 3;
  config.scroll_rows = 3;
  return config;
}

class PageTest : public ::testing::Test {
 protected:
  // A new file set of these records (numbers 1, 2, ... in order), open, with a new page.
  void open_list(const std::vector<std::string>& records, const ListConfig& list) {
    page.reset();
    file.reset();
    fs = std::make_unique<data::MemoryFileSystem>();
    write_file_set(data::zip_declaration(), *fs, records);
    config = list;
    file = std::make_unique<data::KeyedFile>(data::zip_declaration(), *fs, error);
    file->open();
    ASSERT_EQ(error.code(), data::error::kNone);
    page = std::make_unique<Page>(config, *file, painter);
  }

  // Down on the last row and Up on the first: one row more at that end.
  void move_one_row(bool down) {
    page->state.cur_row = down ? config.page_rows : 1;
    if (down) {
      page->row_down();
    } else {
      page->row_up();
    }
  }

  // The page built around record n, as after an update that wrote it.
  void start_at(std::int32_t n) {
    file->get(n);
    page->state.target_rec = n;
    page->load_at_target();
  }

  Numbers numbers() const {
    Numbers out;
    for (const PageEntry& entry : page->entries()) out.push_back(entry.rec_no);
    return out;
  }

  // What every routine ending in paint_page leaves: the page drawn on all rows (blank after the
  // entries), the highlight on `cur_row`, target_rec 0 and the record buffer blank.
  void expect_painted(const Numbers& expected, int cur_row) {
    EXPECT_EQ(numbers(), expected);
    std::map<int, std::int32_t> rows;
    for (int row = 1; row <= config.page_rows; ++row) {
      rows[row] = row <= static_cast<int>(expected.size()) ? expected[row - 1] : 0;
    }
    EXPECT_EQ(painter.rows, rows);
    EXPECT_EQ(page->state.cur_row, cur_row);
    EXPECT_EQ(page->state.target_rec, 0);
    EXPECT_EQ(buffer_of(*file), std::string(27, ' '));
  }

  std::unique_ptr<data::MemoryFileSystem> fs;
  data::LastError error;
  ListConfig config{};
  std::unique_ptr<data::KeyedFile> file;
  RecordingPainter painter;
  std::unique_ptr<Page> page;
};

TEST_F(PageTest, LoadTopAndBottomOverFilesOfEverySize) {
  struct Case {
    const char* name;
    int records;  // the first ones of cities()
    Numbers top, bottom;
  };
  const Case cases[] = {
      {"empty file", 0, {}, {}},
      {"shorter than a page", 2, {1, 2}, {1, 2}},
      {"exactly a page", 3, {1, 2, 3}, {1, 2, 3}},
      {"three pages", 9, {1, 2, 3}, {5, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> records = cities();
    records.resize(static_cast<std::size_t>(c.records));
    open_list(records, three_rows(lists::kCityName));

    page->state.cur_row = 2;
    page->load_top();
    expect_painted(c.top, 1);

    page->state.cur_row = 2;
    painter.rows.clear();
    page->load_bottom();
    expect_painted(c.bottom, 2);  // the highlight keeps its row
  }
}

TEST_F(PageTest, LoadAtTargetStartsOnTheTargetOrShowsTheLastPage) {
  struct Case {
    const char* name;
    std::int32_t target;    // record read into the buffer and highlighted; 0: none
    const char* city = "";  // with target 0: the buffer's key value
    const char* state = "";
    Numbers page;
    int cur_row;
  };
  const Case cases[] = {
      {"a record in the middle", 6, "", "", {6, 5, 7}, 1},
      {"the second of two equal key values", 2, "", "", {2, 3, 9}, 1},
      {"the later of two identical records", 9, "", "", {9, 4, 6}, 1},
      {"near the end: the last page, target on its row", 7, "", "", {5, 7, 8}, 2},
      {"the last record", 8, "", "", {5, 7, 8}, 3},
      {"no target: the first city at or after the text", 0, "BOSTON", "", {3, 9, 4}, 1},
      {"no target, lower case finds either case", 0, "austin", "", {1, 2, 3}, 1},
      {"no target, a shared city: its first state", 0, "Portland", "", {6, 5, 7}, 1},
      {"no target, city and state", 0, "portland", "or", {5, 7, 8}, 1},
  };
  open_list(cities(), three_rows(lists::kCityName));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.target != 0) {
      file->get(c.target);
    } else {
      file->clear();
      file->set_field(zip::kCity, c.city);
      file->set_field(zip::kState, c.state);
    }
    page->state.target_rec = c.target;
    page->state.cur_row = 3;
    painter.rows.clear();
    page->load_at_target();
    expect_painted(c.page, c.cur_row);
  }
}

enum class Move { kPageDown, kPageUp };

TEST_F(PageTest, PageMovesStopAtTheEndsAndKeepTheRow) {
  struct Case {
    const char* name;
    std::int32_t start;  // the page built around this record; 0: the first page
    Move move;
    Numbers page;
  };
  const Case cases[] = {
      {"PgDn from the first page", 0, Move::kPageDown, {9, 4, 6}},
      {"PgDn with fewer than a page after it", 6, Move::kPageDown, {5, 7, 8}},
      {"PgDn on the last page", 5, Move::kPageDown, {5, 7, 8}},
      {"PgUp to the first page", 9, Move::kPageUp, {1, 2, 3}},
      {"PgUp with fewer than a page before it", 2, Move::kPageUp, {1, 2, 3}},
      {"PgUp on the first page", 0, Move::kPageUp, {1, 2, 3}},
  };
  open_list(cities(), three_rows(lists::kCityName));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.start == 0) {
      page->load_top();
    } else {
      start_at(c.start);
    }
    page->state.cur_row = 2;
    painter.rows.clear();
    if (c.move == Move::kPageDown) {
      page->page_down();
    } else {
      page->page_up();
    }
    expect_painted(c.page, 2);
  }
}

TEST_F(PageTest, RowMovesReadOneRecordOrNothingAtTheEnds) {
  struct Case {
    const char* name;
    std::int32_t start;  // 0: the first page
    bool down;
    bool found;
    Numbers page;
  };
  const Case cases[] = {
      {"Down past an identical record", 0, true, true, {2, 3, 9}},
      {"Down on the last page", 5, true, false, {5, 7, 8}},
      {"Up onto an identical record", 9, false, true, {3, 9, 4}},
      {"Up past equal key values", 2, false, true, {1, 2, 3}},
      {"Up on the first page", 0, false, false, {1, 2, 3}},
  };
  open_list(cities(), three_rows(lists::kCityName));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.start == 0) {
      page->load_top();
    } else {
      start_at(c.start);
    }
    painter.rows.clear();
    painter.scrolls.clear();
    move_one_row(c.down);
    EXPECT_EQ(page->state.found, c.found);
    EXPECT_EQ(numbers(), c.page);
    if (c.found) {
      // The rows scroll by one and only the new row is drawn, from the record just read, which
      // stays in the buffer.
      const std::int32_t read = c.down ? c.page.back() : c.page.front();
      EXPECT_EQ(painter.scrolls, std::vector<int>{c.down ? 1 : -1});
      EXPECT_EQ(painter.rows, (std::map<int, std::int32_t>{{c.down ? 3 : 1, read}}));
      EXPECT_EQ(buffer_of(*file), cities()[static_cast<std::size_t>(read - 1)]);
      EXPECT_EQ(file->pointer(), read);
    } else {
      EXPECT_TRUE(painter.scrolls.empty());
      EXPECT_TRUE(painter.rows.empty());
    }
  }
}

// Down from the first page, then Up from the last page, meet every record once in key order;
// for the ZIP list only the ZIP code is copied back, so equal codes are told apart by number.
struct Walk {
  const char* name;
  ListConfig list;
  Numbers order;
  std::vector<std::string> first_fields;
};

void PrintTo(const Walk& walk, std::ostream* out) { *out << walk.name; }

class PageWalkTest : public PageTest, public ::testing::WithParamInterface<Walk> {};

TEST_P(PageWalkTest, RowByRowThroughTheFileBothWays) {
  const Walk& walk = GetParam();
  open_list(cities(), three_rows(walk.list));
  page->load_top();
  EXPECT_EQ(page->entries().front().fields, walk.first_fields);
  // Bounded, so that a move which does not advance fails the test instead of hanging it.
  const int most_moves = static_cast<int>(walk.order.size());
  Numbers down = numbers();
  for (int moves = 0; moves < most_moves; ++moves) {
    move_one_row(true);
    if (!page->state.found) break;
    down.push_back(page->entries().back().rec_no);
  }
  EXPECT_EQ(down, walk.order);

  page->load_bottom();
  Numbers up = numbers();
  for (int moves = 0; moves < most_moves; ++moves) {
    move_one_row(false);
    if (!page->state.found) break;
    up.insert(up.begin(), page->entries().front().rec_no);
  }
  EXPECT_EQ(up, walk.order);
}

INSTANTIATE_TEST_SUITE_P(Lists, PageWalkTest,
                         ::testing::Values(Walk{"CityName",
                                                lists::kCityName,
                                                {1, 2, 3, 9, 4, 6, 5, 7, 8},
                                                {"Austin              ", "TX", "78701"}},
                                           Walk{"ZipCode",
                                                lists::kZipCode,
                                                {3, 9, 6, 4, 1, 2, 8, 7, 5},
                                                {"02101", "BOSTON              ", "MA"}}),
                         [](const ::testing::TestParamInfo<Walk>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(PageTest, ReloadSameRebuildsFromTheFirstEntryAfterADelete) {
  struct Case {
    const char* name;
    std::int32_t start;
    std::int32_t deleted;  // 0: none
    Numbers page;
  };
  const Case cases[] = {
      {"nothing deleted", 4, 0, {4, 6, 5}},
      {"nothing deleted, the later of two identical records first", 9, 0, {9, 4, 6}},
      {"the first entry: the page starts at the record after it", 4, 4, {6, 5, 7}},
      {"an entry in the middle", 4, 6, {4, 5, 7}},
      {"the first entry of the last page: the last page again", 5, 5, {6, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_list(cities(), three_rows(lists::kCityName));
    start_at(c.start);
    if (c.deleted != 0) {
      file->get(c.deleted);
      file->delete_record();
      ASSERT_EQ(error.code(), data::error::kNone);
    }
    page->state.cur_row = 2;
    painter.rows.clear();
    page->reload_same();
    expect_painted(c.page, 2);
  }
}

TEST_F(PageTest, ReadSelectedReadsTheRecordOfTheHighlightedRow) {
  open_list(cities(), three_rows(lists::kCityName));
  start_at(6);  // 6 5 7
  page->state.cur_row = 2;
  page->read_selected();
  EXPECT_EQ(error.code(), data::error::kNone);
  EXPECT_EQ(buffer_of(*file), cities()[4]);

  file->get(5);  // gone since the page was read: the read fails and the buffer stays
  file->delete_record();
  file->clear();
  page->read_selected();
  EXPECT_EQ(error.code(), data::error::kRecordNotFound);
  EXPECT_EQ(buffer_of(*file), std::string(27, ' '));
}

// A stub of a browse's state: the list is held at `state`.
class HeldState : public RangeLimit {
 public:
  std::string state;
  int leading_field() const override { return zip::kState; }
  std::string_view held_value() const override { return state; }
};

// State order: MA 2; NY 9; OR 8; TX 1 3 4 5 6 7, where 6 holds the state as "tx".
std::vector<std::string> states() {
  return {zip_record("AUSTIN", "TX", "78701"),  zip_record("BOSTON", "MA", "02101"),
          zip_record("DALLAS", "TX", "75201"),  zip_record("EL PASO", "TX", "79901"),
          zip_record("HOUSTON", "TX", "77001"), zip_record("PLANO", "tx", "75023"),
          zip_record("WACO", "TX", "76701"),    zip_record("SALEM", "OR", "97301"),
          zip_record("ALBANY", "NY", "12201")};
}

constexpr int kStateEntryFields[] = {zip::kCity, zip::kZip, zip::kState};
constexpr int kStateKeyFields[] = {zip::kState, zip::kCity, zip::kZip};
constexpr ListColumn kStateColumns[] = {{0, 3, 20}, {1, 24, 5}};

class RangePageTest : public PageTest {
 protected:
  void open_state_list(std::string state) {
    held.state = std::move(state);
    open_list(states(), ListConfig{.file = ListFile::kZip,
                                   .browse_key = zip::kStateKey,
                                   .locate_target = zip::kCity,
                                   .locate_max = 20,
                                   .page_rows = 3,
                                   .scroll_rows = 3,
                                   .scroll_cols = 28,
                                   .entry_fields = kStateEntryFields,
                                   .key_fields = kStateKeyFields,
                                   .columns = kStateColumns,
                                   .range_limit = &held});
  }
  HeldState held;
};

// The record stored with "tx" belongs to TX, as the key that puts it among the TX records says:
// reading stops at the state's ends, never at it.
TEST_F(RangePageTest, TopAndBottomAreTheHeldStatesFirstAndLastPages) {
  struct Case {
    const char* name;
    const char* state;
    Numbers top, bottom;
  };
  const Case cases[] = {
      {"the lower-case record among its state's", "TX", {1, 3, 4}, {5, 6, 7}},
      {"held in lower case", "tx", {1, 3, 4}, {5, 6, 7}},
      {"other states on both sides", "OR", {8}, {8}},
      {"the file's first state", "MA", {2}, {2}},
      {"a state without records", "CA", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_state_list(c.state);
    page->state.cur_row = 2;
    page->load_top();
    expect_painted(c.top, 1);
    page->state.cur_row = 2;
    painter.rows.clear();
    page->load_bottom();
    expect_painted(c.bottom, 2);
  }
}

TEST_F(RangePageTest, RowMovesStopAtTheRangeAndPutTheHeldValueBack) {
  struct Case {
    const char* name;
    const char* state;
    bool from_bottom;
    bool down;
    bool found;
    Numbers page;
    std::string
        buffer;  // after a move that found nothing: the record read last, held value put back
  };
  const Case cases[] = {
      {"Down inside the state", "TX", false, true, true, {3, 4, 5}, ""},
      {"Up onto the lower-case record", "TX", true, false, true, {4, 5, 6}, ""},
      {"Down at the file's last record",
       "TX",
       true,
       true,
       false,
       {5, 6, 7},
       zip_record("WACO", "TX", "76701")},
      {"Down into the next state",
       "OR",
       false,
       true,
       false,
       {8},
       zip_record("AUSTIN", "OR", "78701")},
      {"Up into the previous state",
       "OR",
       true,
       false,
       false,
       {8},
       zip_record("ALBANY", "OR", "12201")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_state_list(c.state);
    if (c.from_bottom) {
      page->load_bottom();
    } else {
      page->load_top();
    }
    move_one_row(c.down);
    EXPECT_EQ(page->state.found, c.found);
    EXPECT_EQ(numbers(), c.page);
    if (!c.found) {
      EXPECT_EQ(buffer_of(*file), c.buffer);
    }
  }
}

TEST_F(RangePageTest, AForwardFillThatLeavesTheStateShowsItsLastPage) {
  struct Case {
    const char* name;
    const char* state;
    std::int32_t target;  // 0: the buffer holds the state and city "Z"
    Numbers page;
    int cur_row;
  };
  const Case cases[] = {
      {"a locate past the state's cities lands in the next state", "OR", 0, {8}, 2},
      {"the lower-case record stays on the target's page", "TX", 5, {5, 6, 7}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_state_list(c.state);
    if (c.target != 0) {
      file->get(c.target);
    } else {
      file->clear();
      file->set_field(zip::kState, c.state);
      file->set_field(zip::kCity, "Z");
    }
    page->state.target_rec = c.target;
    page->state.cur_row = 2;
    painter.rows.clear();
    page->load_at_target();
    expect_painted(c.page, c.cur_row);
  }
}

}  // namespace
}  // namespace talveron::browse
