// The state picker and the cities of a state on the scripted platform: picking, locating
// within the chosen state, the state's ends, the add with the state filled in, the record kept
// in lower case, an empty state file, and both windows cell by cell.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "tests/browse/list_run.h"

namespace talveron::browse::testing {
namespace {

using app::testing::StateRow;
using screen_check::ExpectedScreen;
using screen_check::runs;

std::vector<StateRow> thirteen_states() {
  return {{"AK", "Alaska"},   {"AL", "Alabama"},    {"AZ", "Arizona"}, {"CA", "California"},
          {"CO", "Colorado"}, {"NJ", "New Jersey"}, {"NV", "Nevada"},  {"NY", "New York"},
          {"OR", "Oregon"},   {"TX", "Texas"},      {"UT", "Utah"},    {"WA", "Washington"},
          {"WY", "Wyoming"}};
}

// Sixteen records of CA, among them one with a blank city and ZIP code and one whose state was
// stored as "ca", and a few of other states on both sides of them.
std::vector<ZipRow> cities_by_state() {
  return {{"Tucson", "AZ", "85701"},      {"Reno", "NV", "89501"},    {"Alameda", "CA", "94501"},
          {"Bakersfield", "CA", "93301"}, {"Carmel", "CA", "93921"},  {"Davis", "CA", "95616"},
          {"Eureka", "CA", "95501"},      {"Fresno", "CA", "93701"},  {"Gilroy", "CA", "95020"},
          {"Hayward", "CA", "94541"},     {"Irvine", "CA", "92602"},  {"Jackson", "CA", "95642"},
          {"Kelseyville", "ca", "95451"}, {"Lodi", "CA", "95240"},    {"Merced", "CA", "95340"},
          {"Napa", "CA", "94558"},        {"Oakland", "CA", "94601"}, {"Salem", "OR", "97301"},
          {"Sparks", "NV", "89431"},      {"Austin", "TX", "78701"},  {"", "CA", ""}};
}

// The CA list in its order: city, then ZIP code.
const std::vector<std::string> kCaCities = {
    "",        "Alameda", "Bakersfield", "Carmel",      "Davis", "Eureka", "Fresno", "Gilroy",
    "Hayward", "Irvine",  "Jackson",     "Kelseyville", "Lodi",  "Merced", "Napa",   "Oakland"};

std::vector<int> pick(std::string_view letters) {
  return typed(letters) + std::vector<int>{keys::kEnter};
}

class StateListTest : public ListRun {
 protected:
  void open_states(const std::vector<StateRow>& states = thirteen_states()) {
    open(cities_by_state(), states);
  }

  // The state the picker left in the STA record buffer.
  std::string picked() const { return text::clip(ctx->sta.field(data::sta::kAbb)); }

  void run_picker(const std::vector<int>& keys) {
    ctx->action = context::action::kLookup;
    run_procedure(states_picker, keys);
  }
};

// ---- The cities of a state: where its rows are on the display -------------------------------

constexpr int kListTop = 7;  // display row of the first list row
constexpr std::uint8_t kCitiesFrame = 0x1E;
constexpr std::uint8_t kCitiesList = 0x0B;
constexpr std::uint8_t kCitiesBar = 0x30;

std::string city_of_row(const platform::Frame& frame, int row) {
  return text::clip(scripted::row_text(frame, kListTop + row - 1, 28, 20));
}
int cities_bar(const platform::Frame& frame) {
  int found = 0;
  for (int row = 1; row <= 14; ++row) {
    bool bar = true;
    for (int col = 27; col <= 54; ++col)
      bar = bar && frame.at(kListTop + row - 1, col).attr == kCitiesBar;
    if (bar) found = found == 0 ? row : -1;
  }
  return found;
}
std::vector<std::string> cities_shown(const platform::Frame& frame) {
  std::vector<std::string> out;
  for (int row = 1; row <= 14; ++row) out.push_back(city_of_row(frame, row));
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}
std::vector<std::string> ca_page(int first, int count = 14) {
  return {kCaCities.begin() + (first - 1), kCaCities.begin() + (first - 1 + count)};
}
bool picker_shown(const platform::Frame& frame) {
  return scripted::row_text(frame, 6, 52, 6) == "States";
}

// The window of the cities of a state, every cell: the state, the page of (city, ZIP) rows from
// the list's first row, the bar, the locate text. Rows the page does not fill are blank in the
// window's colour, as a page paints them; a state not yet picked leaves the list as it opened.
ExpectedScreen cities_window(const std::string& state, const std::vector<ZipRow>& page,
                             std::optional<int> bar, bool picked) {
  const auto padded = [](std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
  };
  ExpectedScreen e;
  const std::string side = runs({{"║", 1}, {" ", 28}, {"║", 1}});
  const std::string separator = runs({{"╠", 1}, {"═", 28}, {"╣", 1}});
  e.rows(3, 26,
         {runs({{"╔", 1}, {"═", 28}, {"╗", 1}}),
          "║       State: " + padded(state, 2) + std::string(12, ' ') + "║",
          "║ City" + std::string(17, ' ') + "Zip   ║", separator});
  for (int row = 0; row < 14; ++row) {
    const bool filled = row < static_cast<int>(page.size());
    e.text(kListTop + row, 26,
           filled ? "║ " + padded(page[static_cast<std::size_t>(row)].city, 20) + " " +
                        padded(page[static_cast<std::size_t>(row)].zip, 5) + " ║"
                  : side);
  }
  e.rows(
      21, 26,
      {separator, "║Locate: " + std::string(20, ' ') + "║", runs({{"╚", 1}, {"═", 28}, {"╝", 1}})});
  e.attributes(3, 26, 21, 30, kCitiesFrame);
  e.attributes(6, 27, 15, 28, kCitiesList);
  if (picked)
    e.attributes(kListTop + static_cast<int>(page.size()), 27, 14 - static_cast<int>(page.size()),
                 28, kCitiesFrame);
  e.attributes(22, 35, 1, 20, 0x1A);
  e.attributes(4, 41, 1, 2, 0x0F);
  if (bar) e.attributes(kListTop + *bar - 1, 27, 1, 28, kCitiesBar);
  return e;
}

// The picker opened from the state field: rows 5 to 25, columns 41 to 69.
ExpectedScreen picker_window(const std::vector<StateRow>& page, int bar,
                             const std::string& locate) {
  const auto padded = [](std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
  };
  const std::string side = runs({{"║", 1}, {" ", 27}, {"║", 1}});
  const std::string separator = runs({{"╠", 1}, {"═", 27}, {"╣", 1}});
  ExpectedScreen e;
  e.rows(5, 41,
         {runs({{"╔", 1}, {"═", 27}, {"╗", 1}}), "║          States           ║", separator});
  for (int row = 0; row < 11; ++row) {
    const bool filled = row < static_cast<int>(page.size());
    e.text(8 + row, 41,
           filled ? "║ " + padded(page[static_cast<std::size_t>(row)].abb, 2) + " " +
                        padded(page[static_cast<std::size_t>(row)].name, 21) + "  ║"
                  : side);
  }
  e.rows(19, 41,
         {separator, "║  Press [ENTER] to Select  ║", separator, "║ Use arrow keys, or type   ║",
          "║ part of state abbreviation║", "║         Locate: " + padded(locate, 2) + "        ║",
          runs({{"╚", 1}, {"═", 27}, {"╝", 1}})});
  e.attributes(5, 41, 21, 29, 0x0E);
  e.attributes(24, 59, 1, 2, 0x0A);
  e.attributes(8, 43, 1, 26, 0x0B);
  for (int row = 0; row < static_cast<int>(page.size()); ++row) {
    e.attributes(8 + row, 43, 1, 2, 0x0B).attributes(8 + row, 46, 1, 21, 0x0B);
  }
  e.attributes(20, 44, 1, 23, 0x8F);
  e.attributes(7 + bar, 42, 1, 26, 0x60);
  return e;
}

// ---- The picker ---------------------------------------------------------------------------------

// Enter picks the highlighted state: the one the caller's record is on, the first not below
// the buffer's value when there is none, or the first at or after what was typed, in either
// case; a third character is ignored.
TEST_F(StateListTest, PickerPicksWhereItOpensOrWhatIsTyped) {
  struct Case {
    const char* name;
    const char* start;  // the STA buffer's ABB; found with GET by key when it exists
    std::vector<int> keys;
    const char* picked;
    const char* current_before = "";  // a state read with GET by key before
  };
  const Case cases[] = {
      {"on the caller's state", "NV", {keys::kEnter}, "NV"},
      {"on the first state not below a missing one", "CB", {keys::kEnter}, "CO"},
      {"not on the state read before a missing one", "CB", {keys::kEnter}, "CO", "NV"},
      {"one letter in lower case", "", pick("n"), "NJ"},
      {"one letter in upper case", "", pick("N"), "NJ"},
      {"a third character is ignored", "", pick("nyx"), "NY"},
      {"past the last state", "", pick("zz"), "WY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_states();
    if (*c.current_before != '\0') {
      ctx->sta.set_field(data::sta::kAbb, c.current_before);
      ctx->sta.get_by_key(data::sta::kAbbKey);
    }
    ctx->sta.set_field(data::sta::kAbb, c.start);
    ctx->sta.get_by_key(data::sta::kAbbKey);
    run_picker(c.keys);
    EXPECT_EQ(ctx->action, context::action::kDone);
    EXPECT_EQ(picked(), c.picked);
  }
}

// The picker writes nothing: Ins, Del and Ctrl+Enter leave the file and the list as they were,
// and Esc returns ACTION 4 with Esc as the last key.
TEST_F(StateListTest, PickerChangesNothingAndEscPicksNothing) {
  open_states();
  run_picker({keys::kDown, keys::kIns, keys::kDel, keys::kCtrlEnter, keys::kEsc});
  EXPECT_EQ(ctx->action, context::action::kLookup);
  EXPECT_EQ(ctx->screens.keycode(), keys::kEsc);
  for (std::size_t k = 2; k < keyboard.at_key.size(); ++k)
    EXPECT_EQ(keyboard.at_key[k], keyboard.at_key[1]);
  EXPECT_EQ(ctx->sta.check().live_records, 13);
}

TEST_F(StateListTest, PickerOnAnEmptyFileClosesAtOnce) {
  open_states({});
  run_picker({});
  EXPECT_TRUE(keyboard.at_key.empty());
  EXPECT_EQ(ctx->action, context::action::kLookup);
}

// ---- The cities of a state ----------------------------------------------------------------------

// The picker opens at once, over a blank list; the picked state's list opens on its first page,
// every cell as laid out, the picker's too.
TEST_F(StateListTest, WindowsMatchTheirLayoutCellForCell) {
  open_states();
  run_procedure(by_state, pick("ca") + std::vector<int>{keys::kEsc, keys::kEsc});
  const std::vector<platform::Frame>& at = keyboard.at_key;
  ASSERT_EQ(at.size(), 5u);
  const std::vector<StateRow> states = thirteen_states();
  EXPECT_EQ(differences(picker_window({states.begin(), states.begin() + 11}, 1, ""), shown(at[0])),
            "");
  EXPECT_EQ(
      differences(picker_window({states.begin() + 2, states.begin() + 13}, 2, "ca"), shown(at[2])),
      "");

  std::vector<ZipRow> page;
  for (const std::string& city : ca_page(1)) {
    for (const ZipRow& r : cities_by_state()) {
      if (r.city == city) page.push_back(r);
    }
  }
  EXPECT_EQ(differences(cities_window("CA", page, 1, true), shown(at[3])), "");
  // Esc on the list: back in the picker, on the chosen state.
  EXPECT_TRUE(picker_shown(at[4]));
  EXPECT_EQ(
      differences(picker_window({states.begin() + 2, states.begin() + 13}, 2, ""), shown(at[4])),
      "");
}

// The list holds the chosen state only, its record stored as "ca" among them: the ends of the
// state stop every move, a locate stays inside it, Ctrl+PgUp and Ctrl+PgDn show its pages.
TEST_F(StateListTest, TheListStaysInsideTheChosenState) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // after the pick of CA
    std::vector<std::string> page;
    int bar;
  };
  const Case cases[] = {
      {"the first page", {}, ca_page(1), 1},
      {"Up on the state's first record", {keys::kUp}, ca_page(1), 1},
      {"Ctrl+PgDn", {keys::kCtrlPgDn}, ca_page(3), 14},
      {"Down on the state's last record", {keys::kCtrlPgDn, keys::kDown}, ca_page(3), 14},
      {"Ctrl+PgUp", {keys::kCtrlPgDn, keys::kCtrlPgUp}, ca_page(1), 1},
      {"Ctrl+End", {keys::kCtrlEnd}, ca_page(3), 14},
      {"Ctrl+Home", {keys::kCtrlEnd, keys::kCtrlHome}, ca_page(1), 1},
      {"scrolling onto the lower-case record", times(14, keys::kDown), ca_page(2), 14},
      {"a locate in the state", typed("ke"), ca_page(3), 10},
      {"a locate past the state's cities", typed("zz"), ca_page(3), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_states();
    keyboard.at_key.clear();
    run_procedure(by_state, pick("ca") + c.keys + std::vector<int>{keys::kCtrlEsc});
    const platform::Frame& last = keyboard.at_key.back();
    EXPECT_EQ(cities_shown(last), c.page);
    EXPECT_EQ(cities_bar(last), c.bar);
  }
}

// Esc and Ctrl+Esc in the picker close the list with it; Ctrl+Esc on the list closes it at once.
TEST_F(StateListTest, LeavingThePickerLeavesTheList) {
  for (const std::vector<int>& keys :
       {std::vector<int>{keys::kEsc, 'x'}, std::vector<int>{keys::kCtrlEsc, 'x'},
        pick("ca") + std::vector<int>{keys::kCtrlEsc, 'x'}}) {
    open_states();
    run_procedure(by_state, keys);
    EXPECT_EQ(scripted.keyboard.pending(), 1u);
    EXPECT_EQ(ctx->action, context::action::kDone);
  }
}

// A state without records opens the add with the state filled in; leaving the form reopens the
// picker, and Esc there leaves.
TEST_F(StateListTest, AStateWithoutRecordsOpensTheAdd) {
  open_states();
  run_procedure(by_state, pick("wa") + std::vector<int>{keys::kEsc, keys::kEsc});
  const std::vector<platform::Frame>& at = keyboard.at_key;
  ASSERT_EQ(at.size(), 5u);
  EXPECT_NE(scripted::frame_text(at[3]).find("State   :WA"), std::string::npos)
      << scripted::frame_text(at[3]);
  EXPECT_TRUE(picker_shown(at[4]));
  EXPECT_EQ(ctx->zip.check().live_records, 21);
}

// The record with a blank city and ZIP code is the state's first row: the bar rests on it and
// the form changes it. An add given another state adds it, and the list shows the chosen
// state's last page.
TEST_F(StateListTest, TheBlankRecordIsChangedAndAnotherStatesAddLeavesTheLastPage) {
  open_states();
  run_procedure(by_state, pick("ca") + std::vector<int>{keys::kEnter} + typed("Zeta") +
                              std::vector<int>{keys::kCtrlEnter, keys::kCtrlEsc});
  EXPECT_EQ(city_of_row(keyboard.at_key.at(3), 1), "") << "the bar stood on the blank record";
  EXPECT_EQ(cities_bar(keyboard.at_key.at(3)), 1);
  const platform::Frame& after_change = keyboard.at_key.back();
  EXPECT_EQ(cities_shown(after_change), ca_page(4, 13) + std::vector<std::string>{"Zeta"});
  EXPECT_EQ(cities_bar(after_change), 14);

  open_states();
  keyboard.at_key.clear();
  run_procedure(by_state, pick("ca") + std::vector<int>{keys::kIns} + typed("Reno") +
                              std::vector<int>{keys::kEnter} + typed("NV") +
                              std::vector<int>{keys::kEnter, keys::kEnter, keys::kCtrlEsc});
  EXPECT_EQ(cities_shown(keyboard.at_key.back()), ca_page(3));
  EXPECT_EQ(ctx->zip.check().live_records, 22);
}

// With no state in STATES.DAT the picker closes at once; the list closes too, instead of
// calling the picker again without end, and the menu is back.
TEST(StateListsFromTheMenu, AnEmptyStateFileLeadsBackToTheMenu) {
  app::testing::ProgramRun program;
  app::testing::write_zip_file(program.files, cities_by_state());
  app::testing::write_state_file(program.files, {});
  ASSERT_TRUE(program.run({keys::kEnter, keys::kEsc, 'x'}).ended_normally);
  const auto& at_key = program.keyboard.at_key;
  ASSERT_EQ(at_key.size(), 3u);
  EXPECT_EQ(at_key[1], at_key[0]) << "the menu, as before the Enter";
}

}  // namespace
}  // namespace talveron::browse::testing
