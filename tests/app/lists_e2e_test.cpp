// The city-name and ZIP-code lists in a real terminal (tmux) on the bundled data: each window
// cell for cell, the row, page and file-end moves, locating by the beginning of a key, the way
// back to the menu and out of the program; and a city name holding terminal control bytes,
// which must reach the screen as its code page 437 glyphs and nothing else; and a held key, of
// which no press is lost.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/app/expected_screens.h"
#include "tests/app/list_rows.h"
#include "tests/app/program_in_terminal.h"

namespace talveron::app::testing {
namespace {

namespace fs = std::filesystem;
using screen_check::ExpectedScreen;
using screen_check::runs;

// A record as a list row shows it.
struct Record {
  std::string_view city, state, zip;
};
using Page = std::span<const Record>;

// The bundled data (sample/zipcodes.csv) in the city-name key's order: city without regard to
// case, a blank below every letter, then state, then ZIP code. Its first 25 records, its last
// 12, and 12 from the first city at or after "SAN".
constexpr Record kByCityFirst[] = {
    {"115 Crm Firms", "NY", "11597"}, {"115 Firms", "NY", "11594"},   {"Aaa", "VA", "22047"},
    {"Aaronsburg", "PA", "16820"},    {"Abbeville", "AL", "36310"},   {"Abbeville", "GA", "31001"},
    {"Abbeville", "LA", "70510"},     {"Abbeville", "LA", "70511"},   {"Abbeville", "MS", "38601"},
    {"Abbeville", "SC", "29620"},     {"Abbot", "ME", "04406"},       {"Abbotsford", "WI", "54405"},
    {"Abbott", "TX", "76621"},        {"Abbottstown", "PA", "17301"}, {"Abbyville", "KS", "67510"},
    {"Abell", "MD", "20606"},         {"Abercrombie", "ND", "58001"}, {"Aberdeen", "ID", "83210"},
    {"Aberdeen", "KY", "42201"},      {"Aberdeen", "MD", "21001"},    {"Aberdeen", "MS", "39730"},
    {"Aberdeen", "NC", "28315"},      {"Aberdeen", "OH", "45101"},    {"Aberdeen", "SD", "57401"},
    {"Aberdeen", "SD", "57402"},
};
constexpr Record kByCityLast[] = {
    {"Zoar", "OH", "44697"},     {"Zoe", "KY", "41397"},       {"Zolfo Springs", "FL", "33890"},
    {"Zortman", "MT", "59546"},  {"Zullinger", "PA", "17272"}, {"Zumbro Falls", "MN", "55991"},
    {"Zumbrota", "MN", "55992"}, {"Zuni", "NM", "87327"},      {"Zuni", "VA", "23898"},
    {"Zurich", "MT", "59547"},   {"Zwingle", "IA", "52079"},   {"Zwolle", "LA", "71486"},
};
constexpr Record kByCityFromSan[] = {
    {"San Acacia", "NM", "87831"}, {"San Andreas", "CA", "95249"}, {"San Andreas", "CA", "95250"},
    {"San Angelo", "TX", "76901"}, {"San Angelo", "TX", "76902"},  {"San Angelo", "TX", "76903"},
    {"San Angelo", "TX", "76904"}, {"San Angelo", "TX", "76905"},  {"San Angelo", "TX", "76906"},
    {"San Angelo", "TX", "76909"}, {"San Anselmo", "CA", "94960"}, {"San Anselmo", "CA", "94979"},
};
// The eleven cities that follow "QQ" in that order.
constexpr Record kByCityAfterQq[] = {
    {"Quail", "TX", "79251"},         {"Quakake", "PA", "18245"},
    {"Quaker City", "OH", "43773"},   {"Quaker Hill", "CT", "06375"},
    {"Quaker Street", "NY", "12141"}, {"Quakertown", "NJ", "08868"},
    {"Quakertown", "PA", "18951"},    {"Quanah", "TX", "79252"},
    {"Quantico", "MD", "21856"},      {"Quantico", "VA", "22134"},
    {"Quantico", "VA", "22135"},
};

// The same data in ZIP-code order: the first 25 records, the last 12, 12 from "90".
constexpr Record kByZipFirst[] = {
    {"Holtsville", "NY", "00501"},    {"Holtsville", "NY", "00544"}, {"Adjuntas", "PR", "00601"},
    {"Aguada", "PR", "00602"},        {"Aguadilla", "PR", "00603"},  {"Aguadilla", "PR", "00604"},
    {"Aguadilla", "PR", "00605"},     {"Maricao", "PR", "00606"},    {"Anasco", "PR", "00610"},
    {"Angeles", "PR", "00611"},       {"Arecibo", "PR", "00612"},    {"Arecibo", "PR", "00613"},
    {"Arecibo", "PR", "00614"},       {"Bajadero", "PR", "00616"},   {"Barceloneta", "PR", "00617"},
    {"Boqueron", "PR", "00622"},      {"Cabo Rojo", "PR", "00623"},  {"Penuelas", "PR", "00624"},
    {"Camuy", "PR", "00627"},         {"Castaner", "PR", "00631"},   {"Rosario", "PR", "00636"},
    {"Sabana Grande", "PR", "00637"}, {"Ciales", "PR", "00638"},     {"Utuado", "PR", "00641"},
    {"Dorado", "PR", "00646"},
};
constexpr Record kByZipLast[] = {
    {"Meyers Chuck", "AK", "99903"}, {"Coffman Cove", "AK", "99918"},
    {"Thorne Bay", "AK", "99919"},   {"Craig", "AK", "99921"},
    {"Hydaburg", "AK", "99922"},     {"Hyder", "AK", "99923"},
    {"Klawock", "AK", "99925"},      {"Metlakatla", "AK", "99926"},
    {"Point Baker", "AK", "99927"},  {"Ward Cove", "AK", "99928"},
    {"Wrangell", "AK", "99929"},     {"Ketchikan", "AK", "99950"},
};
constexpr Record kByZipFrom90[] = {
    {"Los Angeles", "CA", "90001"}, {"Los Angeles", "CA", "90002"}, {"Los Angeles", "CA", "90003"},
    {"Los Angeles", "CA", "90004"}, {"Los Angeles", "CA", "90005"}, {"Los Angeles", "CA", "90006"},
    {"Los Angeles", "CA", "90007"}, {"Los Angeles", "CA", "90008"}, {"Los Angeles", "CA", "90009"},
    {"Los Angeles", "CA", "90010"}, {"Los Angeles", "CA", "90011"}, {"Los Angeles", "CA", "90012"},
};

std::string city_list_row(const Record& r) {
  return testing::city_list_row(r.city, r.state, r.zip);
}
std::string zip_list_row(const Record& r) { return testing::zip_list_row(r.city, r.state, r.zip); }

// What sets one list apart, in display rows and columns. The window is the same for both:
// 20 x 33 at row 3, column 25, its list on rows 6 to 17 from column 26.
struct ListCase {
  const char* name;
  std::vector<std::string> menu_keys;  // from the menu's first item to the list's
  int menu_row;                        // the list's menu item: this row, column 33
  int menu_width;
  std::string_view heading;  // window row 2 from column 3
  std::string_view hint;     // window row 17 from column 3
  std::string_view locate_label;
  int locate_col;  // the locate field on row 21
  int locate_width;
  int bar_width;                               // from column 26
  std::array<std::pair<int, int>, 3> columns;  // column and width of a row's display fields
  std::string (*row_text)(const Record&);      // the 31 cells of a list row from column 26
  Page first_records;                          // at least 25
  Page last_page;
  std::string locate_text;
  Page located_page;
};

// Named in the test's parameters by its name, not its address.
void PrintTo(const ListCase* list, std::ostream* out) { *out << list->name; }

const ListCase kCityList{
    .name = "CityName",
    .menu_keys = {"Down"},
    .menu_row = 14,
    .menu_width = 19,
    .heading = "City                 St  ZIP",
    .hint = "Type in part of city name and",
    .locate_label = "Locate:",
    .locate_col = 35,
    .locate_width = 20,
    .bar_width = 31,
    .columns = {{{27, 20}, {48, 2}, {51, 5}}},
    .row_text = city_list_row,
    .first_records = kByCityFirst,
    .last_page = kByCityLast,
    .locate_text = "san",
    .located_page = kByCityFromSan,
};

const ListCase kZipList{
    .name = "ZipCode",
    .menu_keys = {"Down", "Down"},
    .menu_row = 15,
    .menu_width = 18,
    .heading = "ZIP   City                 St",
    .hint = "Type in part of ZIP code and",
    .locate_label = "Locate ZIP:",
    .locate_col = 39,
    .locate_width = 5,
    .bar_width = 30,
    .columns = {{{26, 5}, {33, 20}, {54, 2}}},
    .row_text = zip_list_row,
    .first_records = kByZipFirst,
    .last_page = kByZipLast,
    .locate_text = "90",
    .located_page = kByZipFrom90,
};

// The main menu as a list leaves it: the list's item highlighted instead of the first.
ExpectedScreen menu_after(const ListCase& list) {
  ExpectedScreen screen = main_menu_screen(std::nullopt);
  screen.attributes(13, 28, 1, 28, 0x1E).attributes(list.menu_row, 33, 1, list.menu_width, 0x0F);
  return screen;
}

// The list window over the menu: the page from the first list row, the bar on bar_row, the
// locate text and the cursor just after it, every cell checked. Once the bar has moved, the
// blanks between a row's columns may keep the colour of the bar that passed over them, so then
// the list's cells are checked for their colour only in the columns and under the bar.
ExpectedScreen list_screen(const ListCase& list, Page page, int bar_row, std::string_view locate,
                           bool bar_has_moved) {
  auto framed = [](std::string_view inside) { return join({"║", pad(inside, 31), "║"}); };
  const std::string divider = runs({{"╠", 1}, {"═", 31}, {"╣", 1}});
  std::vector<std::string> rows = {runs({{"╔", 1}, {"═", 31}, {"╗", 1}}),
                                   framed(join({" ", list.heading})), divider};
  for (std::size_t r = 0; r < 12; ++r) rows.push_back(framed(list.row_text(page[r])));
  rows.push_back(divider);
  rows.push_back(framed(join({" ", list.hint})));
  rows.push_back(framed("  use arrow keys to find city"));
  rows.push_back(framed(join({pad(join({" ", list.locate_label}), list.locate_col - 26), locate})));
  rows.push_back(runs({{"╚", 1}, {"═", 31}, {"╝", 1}}));

  ExpectedScreen screen = menu_after(list);
  screen.rows(3, 25, rows);
  screen.attributes(1, 65, 1, 9, 0x0E);  // the free-memory figure, in the list's colour
  screen.attributes(3, 25, 20, 33, 0x0E).attributes(6, 26, 1, 31, 0x0F);
  if (bar_has_moved) screen.any_attributes(6, 26, 12, 31);
  for (int row = 6; row <= 17; ++row) {
    for (const auto& [col, width] : list.columns) screen.attributes(row, col, 1, width, 0x0F);
  }
  screen.attributes(21, list.locate_col, 1, list.locate_width, 0x0A);
  screen.attributes(5 + bar_row, 26, 1, list.bar_width, 0x70);
  const int typed = static_cast<int>(e2e::utf8_glyphs(locate).size());
  return screen.cursor(platform::Cursor{true, 21, list.locate_col + typed});
}

class ListsInTerminal : public ProgramInTerminal {
 protected:
  static fs::path sample(const char* file) {
    return fs::path(TALVERON_SOURCE_DIR) / "sample" / file;
  }

  void start_on_menu() {
    start();
    ASSERT_EQ(tmux_->wait_for_screen(main_menu_screen(std::nullopt)), "");
  }

  // From the menu, wherever its highlight is, into the list.
  void open_list(const ListCase& list) {
    tmux_->send_keys({"Home"});
    for (const std::string& key : list.menu_keys) tmux_->send_keys({key});
    tmux_->send_keys({"Enter"});
  }

  // Esc at the menu, a key at the credits: the program ends and gives the terminal back.
  void leave_program() {
    tmux_->send_keys({"Escape"});
    ASSERT_TRUE(tmux_->wait_for_text("T A L V E R O N")) << tmux_->last_screen_text();
    tmux_->send_keys({"x"});
    EXPECT_EQ(tmux_->wait_for_exit(), 0);
    EXPECT_TRUE(tmux_->pane_state().normal_mode());
  }
};

class EachList : public ListsInTerminal, public ::testing::WithParamInterface<const ListCase*> {};

// One walk through a list: every step's key and the screen it must lead to. Each list key acts
// only after the half-second pause, so a step waits for its screen before the next key goes.
TEST_P(EachList, MovesLocatesAndLeavesBackToTheMenu) {
  const ListCase& list = *GetParam();
  ASSERT_NO_FATAL_FAILURE(import_bundled_data());
  ASSERT_NO_FATAL_FAILURE(start_on_menu());
  open_list(list);
  const Page first = list.first_records;
  ASSERT_EQ(tmux_->wait_for_screen(list_screen(list, first.first(12), 1, "", false)), "");

  struct Step {
    const char* what;
    std::string key;  // a tmux key name, or
    std::string typed;
    Page page;
    int bar_row;
  };
  const std::vector<Step> steps = {
      {"End: the bar to the last row", "End", "", first.first(12), 12},
      {"Down on the last row scrolls the next record in", "Down", "", first.subspan(1, 12), 12},
      {"PgDn: the next page, the bar keeps its row", "NPage", "", first.subspan(13, 12), 12},
      {"PgUp: the page before", "PPage", "", first.subspan(1, 12), 12},
      {"Home: the bar to the first row", "Home", "", first.subspan(1, 12), 1},
      {"Up on the first row scrolls the record before in", "Up", "", first.first(12), 1},
      {"Ctrl+PgDn: the file's last page, the bar on its last row", "C-NPage", "", list.last_page,
       12},
      {"Ctrl+PgUp: the file's first page", "C-PPage", "", first.first(12), 1},
      {"Ctrl+End: the file's last page, as Ctrl+PgDn", "C-End", "", list.last_page, 12},
      {"Ctrl+Home: the file's first page, as Ctrl+PgUp", "C-Home", "", first.first(12), 1},
      {"typing locates the first match, on the first row", "", list.locate_text, list.located_page,
       1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.key.empty()) {
      tmux_->send_text(step.typed);
    } else {
      tmux_->send_keys({step.key});
    }
    ASSERT_EQ(tmux_->wait_for_screen(list_screen(list, step.page, step.bar_row, step.typed, true)),
              "");
  }

  tmux_->send_keys({"Escape"});
  ASSERT_EQ(tmux_->wait_for_screen(menu_after(list)), "");
  leave_program();
}

INSTANTIATE_TEST_SUITE_P(Lists, EachList, ::testing::Values(&kCityList, &kZipList),
                         [](const ::testing::TestParamInfo<const ListCase*>& param) {
                           return std::string(param.param->name);
                         });

// The change form as it opens over a list, its top left at (top, left), the City field being
// edited; the list around it is not checked.
ExpectedScreen change_form(int top, int left, const Record& r) {
  const std::string side = runs({{"║", 1}, {" ", 34}, {"║", 1}});
  ExpectedScreen screen;
  screen.rows(top, left,
              {runs({{"╔", 1}, {"═", 34}, {"╗", 1}}), side,
               join({"║", pad("      Record will be Changed", 34), "║"}),
               join({"║  City    :", pad(r.city, 20), "   ║"}),
               join({"║  State   :", r.state, std::string(21, ' '), "║"}),
               join({"║  Zipcode :", r.zip, std::string(18, ' '), "║"}), side,
               runs({{"╚", 1}, {"═", 34}, {"╝", 1}})});
  screen.attributes(top, left, 8, 36, 0x0F).attributes(top + 3, left + 12, 1, 20, 0x70);
  return screen;
}

// In a terminal of 80 x 24 the program shows display rows 2 to 25: every screen is the 25-row
// one a row up, cell by cell, through the list's moves (a scroll by a line among them), the form
// opened on the list's last row (its bottom on the display's last row), and a resize to 25 rows
// and back, each redrawn at once in the other view.
TEST_F(ListsInTerminal, In80x24EveryScreenIsThe25RowOneARowUp) {
  ASSERT_NO_FATAL_FAILURE(import_bundled_data());
  start({}, 24, 80);
  ASSERT_EQ(tmux_->wait_for_screen(main_menu_screen(std::nullopt).shifted_up(1)), "");
  open_list(kCityList);
  const Page first = kCityList.first_records;
  ASSERT_EQ(
      tmux_->wait_for_screen(list_screen(kCityList, first.first(12), 1, "", false).shifted_up(1)),
      "");
  struct Step {
    const char* what;
    const char* key;
    Page page;
    int bar_row;
  };
  const Step steps[] = {
      {"End", "End", first.first(12), 12},
      {"Down on the last row scrolls", "Down", first.subspan(1, 12), 12},
      {"Ctrl+PgDn", "C-NPage", kCityList.last_page, 12},
      {"Ctrl+PgUp", "C-PPage", first.first(12), 1},
      {"PgDn", "NPage", first.subspan(12, 12), 1},
      {"Up on the first row scrolls", "Up", first.subspan(11, 12), 1},
      {"End", "End", first.subspan(11, 12), 12},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    tmux_->send_keys({step.key});
    ASSERT_EQ(tmux_->wait_for_screen(
                  list_screen(kCityList, step.page, step.bar_row, "", true).shifted_up(1)),
              "");
  }
  // Enter on the last row: the form opens above it, down to the display's last row.
  tmux_->send_keys({"Enter"});
  ASSERT_EQ(tmux_->wait_for_screen(change_form(18, 23, first[22]).shifted_up(1)), "");
  tmux_->send_keys({"Escape"});
  const ExpectedScreen list = list_screen(kCityList, first.subspan(11, 12), 12, "", true);
  ASSERT_EQ(tmux_->wait_for_screen(list.shifted_up(1)), "");

  tmux_->resize(25, 80);
  ASSERT_EQ(tmux_->wait_for_screen(list), "");
  tmux_->resize(24, 80);
  ASSERT_EQ(tmux_->wait_for_screen(list.shifted_up(1)), "");

  tmux_->send_keys({"Escape"});
  ASSERT_EQ(tmux_->wait_for_screen(menu_after(kCityList).shifted_up(1)), "");
  leave_program();
}

// A terminal of 100 x 40 shows the display centred, display row 1 on its row 8 and column 1 on
// its column 11, with the key line on the row under it and nothing else: the menu and the city
// list cell by cell, each with its keys, the list's ending with the number of records. F1 over
// the list opens the help window, and the key that closes it gives back the list as it was.
TEST_F(ListsInTerminal, In100x40TheDisplayIsCentredWithTheKeyLineUnderIt) {
  ASSERT_NO_FATAL_FAILURE(import_bundled_data());
  start({}, 40, 100);
  // Everything outside the display and the key line blank.
  const auto in_place = [](ExpectedScreen screen) {
    ExpectedScreen placed = screen.moved(7, 10);
    for (int row = 1; row <= 40; ++row) {
      if (row <= 7 || row >= 34) {
        placed.text(row, 1, std::string(100, ' '));
      } else {
        placed.text(row, 1, std::string(10, ' ')).text(row, 91, std::string(10, ' '));
      }
    }
    return placed;
  };
  ExpectedScreen menu = main_menu_screen(std::nullopt);
  add_key_line(menu, {{"Up/Down", "Move"}, {"Enter", "Open"}, {"Esc", "Leave"}, {"F1", "Help"}});
  ASSERT_EQ(tmux_->wait_for_screen(in_place(menu)), "");

  open_list(kCityList);
  ExpectedScreen list = list_screen(kCityList, Page(kByCityFirst).first(12), 1, "", false);
  add_key_line(
      list,
      {{"Ins", "Add"}, {"Enter", "Change"}, {"Del", "Delete"}, {"Esc", "Back"}, {"F1", "Help"}},
      "42,745 records");
  ASSERT_EQ(tmux_->wait_for_screen(in_place(list)), "");

  tmux_->send_keys({"F1"});
  ASSERT_TRUE(tmux_->wait_for_text("Any key returns")) << tmux_->last_screen_text();
  EXPECT_TRUE(tmux_->last_capture().contains("Ins       Add a record"));
  EXPECT_TRUE(tmux_->last_capture().contains("Typing    Locate: the first city not below"));
  tmux_->send_keys({"x"});
  ASSERT_EQ(tmux_->wait_for_screen(in_place(list)), "");

  tmux_->send_keys({"Escape"});
  ExpectedScreen back = menu_after(kCityList);
  add_key_line(back, {{"Up/Down", "Move"}, {"Enter", "Open"}, {"Esc", "Leave"}, {"F1", "Help"}});
  ASSERT_EQ(tmux_->wait_for_screen(in_place(back)), "");
  leave_program();
}

// Were a city's bytes sent as they are, ESC [2J would clear the screen, ESC ]0;x BEL retitle
// the window, BEL ring, and BS, TAB and SO move the cursor or switch the character set. The
// list shows each byte as its code page 437 glyph instead, in the list's colours, in both lists.
TEST_F(ListsInTerminal, ControlBytesInACityShowAsTheirGlyphs) {
  const std::string city =
      "Qqq\x1b[2J\x07\x08\x09\x0e\x1b]0;x\x07"
      "End";  // 20 bytes: the whole city field
  const Record shown{"Qqq←[2J•◘○♫←]0;x•End", "NY", "00000"};
  const fs::path csv = dir_ / "zipcodes.csv";
  fs::copy_file(sample("zipcodes.csv"), csv);
  std::ofstream(csv, std::ios::app) << city << ",NY,00000\n";
  ASSERT_NO_FATAL_FAILURE(import_data(csv.string()));
  ASSERT_NO_FATAL_FAILURE(start_on_menu());

  // In the city list "qq" locates it: it sorts between "Pyrites" and "Quail".
  open_list(kCityList);
  ASSERT_EQ(
      tmux_->wait_for_screen(list_screen(kCityList, Page(kByCityFirst).first(12), 1, "", false)),
      "");
  tmux_->send_text("qq");
  std::vector<Record> page = {shown};
  page.insert(page.end(), std::begin(kByCityAfterQq), std::end(kByCityAfterQq));
  EXPECT_EQ(tmux_->wait_for_screen(list_screen(kCityList, page, 1, "qq", true)), "");
  tmux_->send_keys({"Escape"});
  ASSERT_EQ(tmux_->wait_for_screen(menu_after(kCityList)), "");

  // In the ZIP-code list its 00000 comes first; Ctrl+X leaves the list at once.
  open_list(kZipList);
  page = {shown};
  page.insert(page.end(), std::begin(kByZipFirst), std::begin(kByZipFirst) + 11);
  EXPECT_EQ(tmux_->wait_for_screen(list_screen(kZipList, page, 1, "", false)), "");
  tmux_->send_keys({"C-x"});
  ASSERT_EQ(tmux_->wait_for_screen(menu_after(kZipList)), "");
  leave_program();
}

// A held key sends presses faster than the list acts on them: 5,000 Downs sent at once in a
// list of 6,000 cities move the bar through 5,000 records, not as many as the terminal backend
// had room to queue.
TEST_F(ListsInTerminal, EveryPressOfAHeldKeyCounts) {
  const fs::path csv = dir_ / "zipcodes.csv";
  std::vector<std::string> cities, zips;
  {
    std::ofstream out(csv);
    out << "city,state,zip\n";
    for (int n = 1; n <= 6000; ++n) {
      char zip[6];
      std::snprintf(zip, sizeof zip, "%05d", n);
      zips.emplace_back(zip);
      cities.push_back(std::string("City ") + zip);
      out << cities.back() << ",NY," << zip << "\n";
    }
  }
  ASSERT_NO_FATAL_FAILURE(import_data(csv.string()));
  std::vector<Record> records;
  for (std::size_t i = 0; i < cities.size(); ++i) records.push_back({cities[i], "NY", zips[i]});
  ASSERT_NO_FATAL_FAILURE(start_on_menu());
  open_list(kCityList);
  ASSERT_EQ(tmux_->wait_for_screen(list_screen(kCityList, Page(records).first(12), 1, "", false)),
            "");

  tmux_->send_key_repeated("Down", 5000);
  // The bar on its last row, on record 5,001 (City 05001).
  const ExpectedScreen moved =
      list_screen(kCityList, Page(records).subspan(4989, 12), 12, "", true);
  ASSERT_EQ(tmux_->wait_for_screen(moved, 30'000), "");
  tmux_->send_keys({"Escape"});
  ASSERT_EQ(tmux_->wait_for_screen(menu_after(kCityList)), "");
  leave_program();
}

// The first item: the states, a pick by typing, the state's cities, Esc back to the states on
// the same state, Esc back to the menu.
TEST_F(ListsInTerminal, AStatesCitiesFromThePicker) {
  ASSERT_NO_FATAL_FAILURE(import_bundled_data());
  ASSERT_NO_FATAL_FAILURE(start_on_menu());
  tmux_->send_keys({"Home", "Enter"});
  ASSERT_TRUE(tmux_->wait_for_text("Press [ENTER] to Select")) << tmux_->last_screen_text();
  tmux_->send_text("tx");
  ASSERT_TRUE(tmux_->wait_for_text("Locate: tx")) << tmux_->last_screen_text();
  tmux_->send_keys({"Enter"});
  // A list row from display column 27: the bar's 28 cells, city and ZIP code in them.
  const auto row = [](std::string city, const char* zip) {
    city.resize(20, ' ');
    return " " + city + " " + zip + " ";
  };
  ExpectedScreen first_page;
  first_page.text(4, 26, "║       State: TX            ║")
      .text(7, 27, row("Abbott", "76621"), 0x30)  // the bar, black on cyan
      .text(8, 27, row("Abernathy", "79311"))
      .text(19, 27, row("Ace", "77326"))
      .text(20, 27, row("Ackerly", "79713"));
  ASSERT_EQ(tmux_->wait_for_screen(first_page), "");
  // Down past the last row scrolls by one city of Texas.
  tmux_->send_keys({"End", "Down"});
  ExpectedScreen scrolled;
  scrolled.text(7, 27, row("Abernathy", "79311")).text(20, 27, row("Addison", "75001"), 0x30);
  ASSERT_EQ(tmux_->wait_for_screen(scrolled), "");
  tmux_->send_keys({"Escape"});
  ASSERT_TRUE(tmux_->wait_for_text("Press [ENTER] to Select")) << tmux_->last_screen_text();
  EXPECT_TRUE(tmux_->last_capture().contains(" TX Texas ")) << tmux_->last_screen_text();
  tmux_->send_keys({"Escape"});
  ASSERT_EQ(tmux_->wait_for_screen(main_menu_screen(std::nullopt)), "");
  leave_program();
}

}  // namespace
}  // namespace talveron::app::testing
