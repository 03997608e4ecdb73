// The locate step in every list: a full name or code typed in one burst lands on the first
// record of it, whatever the record buffer held before the search (a record scrolled in, one
// read for the form and left, or the values typed into a form left with Ctrl+X).

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "tests/browse/list_run.h"

namespace talveron::browse::testing {
namespace {

// Two Austins, the first in city order in MN; behind them Boston, where a search that kept a
// state or ZIP code above MN 55912 from the buffer used to land. Fifteen records, so that a
// page of twelve can scroll.
std::vector<ZipRow> austins() {
  return {{"Abilene", "TX", "79601"}, {"Austin", "TX", "78701"}, {"Austin", "MN", "55912"},
          {"Boston", "MA", "02101"},  {"Camden", "NJ", "08101"}, {"Dover", "DE", "19901"},
          {"Erie", "PA", "16501"},    {"Fargo", "ND", "58102"},  {"Gary", "IN", "46401"},
          {"Helena", "MT", "59601"},  {"Irvine", "CA", "92602"}, {"Joliet", "IL", "60431"},
          {"Kent", "WA", "98031"},    {"Lima", "OH", "45801"},   {"Macon", "GA", "31201"}};
}

// Vermont between Utah and Washington: Up on its first row reads Ogden UT 84401, and Newport's
// ZIP code lies above both of Rutland's.
std::vector<ZipRow> vermont() {
  return {{"Ogden", "UT", "84401"},   {"Barre", "VT", "05641"},   {"Burlington", "VT", "05401"},
          {"Newport", "VT", "05855"}, {"Rutland", "VT", "05702"}, {"Rutland", "VT", "05701"},
          {"Kent", "WA", "98031"}};
}

std::vector<app::testing::StateRow> states() {
  return {{"AK", "Alaska"},   {"AL", "Alabama"},   {"AZ", "Arizona"},    {"CA", "California"},
          {"CO", "Colorado"}, {"MN", "Minnesota"}, {"NJ", "New Jersey"}, {"NV", "Nevada"},
          {"NY", "New York"}, {"OR", "Oregon"},    {"TX", "Texas"},      {"UT", "Utah"},
          {"VT", "Vermont"},  {"WA", "Washington"}};
}

// Where a list's rows stand on the display, and its bar's colour.
struct Rows {
  int first_row;
  int count;
  int first_col;
  int width;
  std::uint8_t bar;
};
constexpr Rows kCityRows{6, 12, 26, 31, 0x70};
constexpr Rows kZipRows{6, 12, 26, 30, 0x70};
constexpr Rows kStateCityRows{7, 14, 27, 28, 0x30};

// The words on the bar's row, one blank between them; empty when no row carries the bar.
std::string bar_words(const platform::Frame& frame, const Rows& rows) {
  for (int row = rows.first_row; row < rows.first_row + rows.count; ++row) {
    bool bar = true;
    for (int col = rows.first_col; col < rows.first_col + rows.width; ++col)
      bar = bar && frame.at(row, col).attr == rows.bar;
    if (!bar) continue;
    std::istringstream words(scripted::row_text(frame, row, rows.first_col, rows.width));
    std::string out;
    for (std::string word; words >> word;) out += (out.empty() ? "" : " ") + word;
    return out;
  }
  return "";
}

enum class List { kCityName, kZipCode, kStateCities, kStates };

struct LocateCase {
  const char* name;
  List list;
  std::vector<int> before;  // what leaves the buffer as it is, after the list has opened
  std::string typed;        // in one burst, so that one search runs for all of it
  std::string lands_on;     // the bar's row afterwards; for the picker, the state picked
};

void PrintTo(const LocateCase& c, std::ostream* out) { *out << c.name; }

class Locate : public ListRun, public ::testing::WithParamInterface<LocateCase> {};

TEST_P(Locate, AFullNameLandsOnItsFirstRecord) {
  const LocateCase& c = GetParam();
  open(c.list == List::kStateCities ? vermont() : austins(), states());
  const int last = c.list == List::kStates ? keys::kEnter : keys::kCtrlEsc;
  std::vector<int> keys = c.list == List::kStateCities
                              ? typed("vt") + std::vector<int>{keys::kEnter}
                              : std::vector<int>{};
  keys = keys + c.before;
  for (int key : keys) scripted.keyboard.type(key, 1000);
  for (std::size_t i = 0; i < c.typed.size(); ++i)
    scripted.keyboard.type(static_cast<unsigned char>(c.typed[i]), i == 0 ? 1000 : 100);
  scripted.keyboard.type(last, 1000);

  switch (c.list) {
    case List::kCityName:
    case List::kZipCode:
      run({}, {.kind = c.list == List::kCityName ? ListKind::kCityName : ListKind::kZipCode,
               .update = Update::kForm});
      EXPECT_EQ(bar_words(keyboard.at_key.back(), c.list == List::kCityName ? kCityRows : kZipRows),
                c.lands_on);
      break;
    case List::kStateCities:
      run_procedure(by_state, {});
      EXPECT_EQ(bar_words(keyboard.at_key.back(), kStateCityRows), c.lands_on);
      break;
    case List::kStates:
      ctx->action = context::action::kLookup;
      run_procedure(states_picker, {});
      EXPECT_EQ(text::clip(ctx->sta.field(data::sta::kAbb)), c.lands_on);
      break;
  }
  EXPECT_EQ(scripted.keyboard.pending(), 0u);
}

const std::vector<int> kScrollOneRow = times(12, keys::kDown);  // to the last row, and past it

INSTANTIATE_TEST_SUITE_P(
    EveryList, Locate,
    ::testing::Values(
        LocateCase{"CityAfterAPageFillAtTheEnd",
                   List::kCityName,
                   {keys::kCtrlPgDn},
                   "austin",
                   "Austin MN 55912"},
        LocateCase{"CityAfterAOneRowScroll", List::kCityName, kScrollOneRow, "austin",
                   "Austin MN 55912"},
        LocateCase{
            "CityAfterUpOnRowOne", List::kCityName, {keys::kUp}, "austin", "Austin MN 55912"},
        LocateCase{"CityAfterEnterThenEsc",
                   List::kCityName,
                   {keys::kEnter, keys::kEsc},
                   "AUSTIN",
                   "Austin MN 55912"},
        // On Dover DE, below MN: only the state typed into the form could mislead the search.
        LocateCase{"CityAfterAChangeLeftWithCtrlX", List::kCityName,
                   times(5, keys::kDown) + std::vector<int>{keys::kEnter, keys::kEnter} +
                       typed("WY") + std::vector<int>{keys::kCtrlEsc},
                   "Austin", "Austin MN 55912"},
        LocateCase{"CityAfterDelThenEsc",
                   List::kCityName,
                   {keys::kDel, keys::kEsc},
                   "austin",
                   "Austin MN 55912"},
        LocateCase{"ZipAfterAOneRowScroll", List::kZipCode, kScrollOneRow, "55912",
                   "55912 Austin MN"},
        LocateCase{"StateCitiesAfterUpOnRowOne",
                   List::kStateCities,
                   {keys::kUp},
                   "rutland",
                   "Rutland 05701"},
        LocateCase{"StateCitiesAfterDelThenEsc",
                   List::kStateCities,
                   {keys::kDown, keys::kDown, keys::kDel, keys::kEsc},
                   "rutland",
                   "Rutland 05701"},
        LocateCase{"StatesAfterAOneRowScroll", List::kStates, times(11, keys::kDown), "ny", "NY"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace talveron::browse::testing
