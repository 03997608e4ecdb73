// The city-name and ZIP-code lists on the scripted platform: every list key, the locate line
// with its type-ahead pause on the manual clock, the update points with a stand-in update
// procedure, and the windows cell by cell.

#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "tests/browse/list_run.h"

namespace talveron::browse::testing {
namespace {

class ListTest : public ListRun {};

// The window's texts, frame and colours as laid out, on the first page of each list.
TEST_F(ListTest, WindowsMatchTheirLayoutCellForCell) {
  for (ListKind list : {ListKind::kCityName, ListKind::kZipCode}) {
    SCOPED_TRACE(list == ListKind::kCityName ? "city name" : "ZIP code");
    keyboard.at_key.clear();
    open(fifteen_cities());
    run({keys::kEsc}, {.kind = list});
    EXPECT_EQ(window_differences(page_from(1, 1), keyboard.at_key.at(0)), "");
  }
}

// A short file: the rows after the last record are blanked in the window's yellow, and Down on
// the last record moves nothing.
TEST_F(ListTest, AShortFileLeavesTheRestOfTheListBlank) {
  open({{"Boise", "ID", "83701"}, {"Albany", "NY", "12201"}});
  run({keys::kDown, keys::kDown, keys::kEsc});
  ListView view = page_from(1, 1);
  view.rows = {{"Albany", "NY", "12201"}, {"Boise", "ID", "83701"}};
  EXPECT_EQ(window_differences(view, keyboard.at_key.at(0)), "");
  view.bar = 2;
  EXPECT_EQ(window_differences(view, keyboard.at_key.at(1)), "");
  EXPECT_EQ(window_differences(view, keyboard.at_key.at(2)), "");
}

struct MoveCase {
  const char* name;
  ListKind list;
  std::vector<int> keys;  // before the Esc that ends the case
  int first;              // the page shown when Esc is pressed: its first record in list order
  int bar;
  std::string locate = "";
};

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class ListMoves : public ListTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ListMoves, ShowThePageAndTheBar) {
  const MoveCase& c = GetParam();
  open(fifteen_cities());
  run(c.keys + std::vector<int>{keys::kEsc}, {.kind = c.list});
  ListView expected = page_from(c.first, c.bar, c.locate);
  expected.gaps = ListView::Gaps::kUnchecked;
  EXPECT_EQ(window_differences(expected, keyboard.at_key.back()), "");
}

const std::vector<int> kElevenDowns = times(11, keys::kDown);

INSTANTIATE_TEST_SUITE_P(
    Keys, ListMoves,
    ::testing::Values(
        MoveCase{"Opening", ListKind::kCityName, {}, 1, 1},
        MoveCase{"DownInsideThePage", ListKind::kCityName, times(3, keys::kDown), 1, 4},
        MoveCase{"DownToTheLastRow", ListKind::kCityName, kElevenDowns, 1, 12},
        MoveCase{"DownPastTheLastRowScrolls", ListKind::kCityName, times(13, keys::kDown), 3, 12},
        MoveCase{"DownAtTheFilesEndMovesNothing", ListKind::kCityName, times(16, keys::kDown), 4,
                 12},
        MoveCase{"UpAtTheFilesStartMovesNothing", ListKind::kCityName, {keys::kUp}, 1, 1},
        MoveCase{"UpPastTheFirstRowScrolls", ListKind::kCityName,
                 times(14, keys::kDown) + times(12, keys::kUp), 3, 1},
        MoveCase{"PgDnMovesByWhatIsLeft", ListKind::kCityName, {keys::kDown, keys::kPgDn}, 4, 2},
        MoveCase{"PgDnAtTheEndMovesNothing", ListKind::kCityName, {keys::kPgDn, keys::kPgDn}, 4, 1},
        MoveCase{
            "PgUpFromTheEnd", ListKind::kCityName, {keys::kPgDn, keys::kDown, keys::kPgUp}, 1, 2},
        MoveCase{
            "PgUpAtTheStartMovesNothing", ListKind::kCityName, {keys::kDown, keys::kPgUp}, 1, 2},
        MoveCase{"CtrlPgDnHighlightsTheLastRecord", ListKind::kCityName, {keys::kCtrlPgDn}, 4, 12},
        MoveCase{"CtrlPgUpHighlightsTheFirst",
                 ListKind::kCityName,
                 {keys::kCtrlPgDn, keys::kUp, keys::kCtrlPgUp},
                 1,
                 1},
        MoveCase{"CtrlEndHighlightsTheLastRecord", ListKind::kCityName, {keys::kCtrlEnd}, 4, 12},
        MoveCase{"CtrlHomeHighlightsTheFirst",
                 ListKind::kCityName,
                 {keys::kCtrlEnd, keys::kUp, keys::kCtrlHome},
                 1,
                 1},
        MoveCase{"HomeAndEndStayOnThePage",
                 ListKind::kCityName,
                 {keys::kEnd, keys::kUp, keys::kHome},
                 1,
                 1},
        MoveCase{"LocateAFewLetters", ListKind::kCityName, typed("c"), 3, 1, "c"},
        MoveCase{"LocateNearTheEndShowsTheLastPage", ListKind::kCityName, typed("ma"), 4, 10, "ma"},
        MoveCase{"LocateAWholeName", ListKind::kCityName, typed("FARGO"), 4, 3, "FARGO"},
        MoveCase{"LocatePastTheEndHighlightsTheLast", ListKind::kCityName, typed("zzz"), 4, 12,
                 "zzz"},
        MoveCase{"BackspaceShortensTheText", ListKind::kCityName,
                 typed("cax") + std::vector<int>{keys::kBackspace}, 3, 1, "ca"},
        MoveCase{"BackspaceOnNoTextDoesNothing", ListKind::kCityName, {keys::kBackspace}, 1, 1},
        MoveCase{"AnotherKeyEmptiesTheTextThenActs", ListKind::kCityName,
                 typed("ma") + std::vector<int>{keys::kPgUp}, 1, 10},
        MoveCase{"The21stCharacterIsIgnored", ListKind::kCityName, typed("abcdefghijklmnopqrstu"),
                 1, 1, "abcdefghijklmnopqrst"},
        MoveCase{"ShiftSpaceTypesABlank", ListKind::kCityName,
                 typed("new") + std::vector<int>{keys::kShiftSpace} + typed("x"), 4, 11, "new x"},
        MoveCase{"ZipLocate", ListKind::kZipCode, typed("5"), 4, 6, "5"},
        MoveCase{"ZipThe6thCharacterIsIgnored", ListKind::kZipCode, typed("123456"), 4, 1, "12345"},
        MoveCase{"ZipLocatePastTheEnd", ListKind::kZipCode, typed("99"), 4, 12, "99"},
        MoveCase{"ZipOrder", ListKind::kZipCode, times(13, keys::kDown), 3, 12},
        MoveCase{"ZipOrderLastPage", ListKind::kZipCode, {keys::kCtrlPgDn}, 4, 12}),
    [](const auto& test) { return std::string(test.param.name); });

// Typing fast (each letter within half a second of the one before) costs one search, after the
// last letter; typing slowly, one search per letter. "Dox" sorts after Dover, so the third
// search moves the bar from Dover to Erie.
TEST_F(ListTest, TypingFastSearchesOnceTypingSlowlyOncePerPause) {
  struct Case {
    const char* name;
    int gap_ms;
    std::vector<std::string> top_at_keys;  // the first row when the 2nd, 3rd and 4th key come
  };
  for (const Case& c : {Case{"fast", 300, {"Albany", "Albany", "Dover"}},
                        Case{"slow", 600, {"Dover", "Dover", "Dover"}}}) {
    SCOPED_TRACE(c.name);
    open(fifteen_cities());
    keyboard.at_key.clear();
    for (int key : typed("dox")) scripted.keyboard.type(key, c.gap_ms);
    scripted.keyboard.type(keys::kEsc, 1000);
    run({});
    ASSERT_EQ(keyboard.at_key.size(), 4u);
    for (std::size_t k = 1; k < 4; ++k) {
      EXPECT_EQ(city_on_row(keyboard.at_key[k], 1), c.top_at_keys[k - 1]) << "key " << k + 1;
    }
    EXPECT_EQ(window_differences(page_from(4, 2, "dox"), keyboard.at_key[3]), "");
  }
}

// The pause is half a second on a clock that does not go back: a pause that spans midnight,
// when the time of day starts again from 0, still ends and the search runs.
TEST_F(ListTest, APauseAcrossMidnightEnds) {
  open(fifteen_cities());
  scripted.clock.set_time_of_day(23, 59, 58, 80);  // d comes at 23:59:59.80, o a second later
  run(typed("do") + std::vector<int>{keys::kEsc});
  EXPECT_EQ(city_on_row(keyboard.at_key.at(1), 1), "Dover") << "the search for d never ran";
}

// A letter typed within the pause after a key that reaches the list cancels that key's action:
// Down on the last row does not scroll, and the letter goes into the locate text.
TEST_F(ListTest, ALetterWithinThePauseCancelsThePendingKey) {
  open(fifteen_cities());
  for (int key : kElevenDowns) scripted.keyboard.type(key, 1000);
  scripted.keyboard.type(keys::kDown, 1000);
  scripted.keyboard.type('k', 200);
  scripted.keyboard.type(keys::kEsc, 1000);
  run({});
  const platform::Frame& at_letter = keyboard.at_key.at(12);
  EXPECT_EQ(city_on_row(at_letter, 1), "Albany") << "Down scrolled the list";
  EXPECT_EQ(bar_row(at_letter), 12);
  EXPECT_EQ(window_differences(page_from(4, 8, "k"), keyboard.at_key.back()), "");
}

// The bar stays on the display where it is through every pause and every search: no frame the
// list shows lacks it.
TEST_F(ListTest, TheBarStaysShownWhileTheListPausesAndSearches) {
  open(fifteen_cities());
  for (int key : typed("do")) scripted.keyboard.type(key, 100);
  scripted.keyboard.type(keys::kDown, 1000);
  for (int key : typed("m")) scripted.keyboard.type(key, 1000);
  scripted.keyboard.type(keys::kEsc, 1000);
  run({});
  ASSERT_EQ(keyboard.at_pause.size(), 3u) << "after d (cut short by o), o and m";
  for (std::size_t i = 0; i < keyboard.at_pause.size(); ++i) {
    EXPECT_GT(bar_row(keyboard.at_pause[i]), 0) << "pause " << i;
  }
  // Every frame from the first key to the last: the window closes only after Esc is taken.
  for (std::size_t i = 0; i < display.frames.size(); ++i) {
    EXPECT_GT(bar_row(display.frames[i]), 0) << "frame " << i;
  }
}

// A record whose fields are all blank is a row of the list like any other: the bar rests on
// it, and a list whose only record it is waits for a key.
TEST_F(ListTest, ABlankRecordCanCarryTheBar) {
  open({{"", "", ""}, {"Albany", "NY", "12201"}, {"Boise", "ID", "83701"}});
  run({keys::kDown, keys::kUp, keys::kEsc});
  EXPECT_EQ(bar_row(keyboard.at_key.at(0)), 1) << "the blank record sorts first";
  EXPECT_EQ(bar_row(keyboard.at_key.at(1)), 2);
  EXPECT_EQ(bar_row(keyboard.at_key.at(2)), 1);

  open({{"", "", ""}});
  keyboard.at_key.clear();
  run({keys::kEnd, keys::kEsc});
  EXPECT_EQ(keyboard.at_key.size(), 2u) << "the list read its keys";
  EXPECT_EQ(scripted.keyboard.pending(), 0u);
  EXPECT_EQ(bar_row(keyboard.at_key.at(0)), 1);
}

// An empty file goes straight to an add; without an update procedure nothing is added, and
// the list closes without taking a key, ACTION as it was.
TEST_F(ListTest, AnEmptyFileClosesWhenTheAddAddsNothing) {
  open({});
  run({});
  EXPECT_TRUE(keyboard.at_key.empty());
  EXPECT_EQ(ctx->action, context::action::kDone);
}

// Ins, Enter, Ctrl+Enter and Del without an update procedure leave the list as it was, and
// ACTION is back to its entry value on the next pass.
TEST_F(ListTest, WithoutAnUpdateProcedureTheUpdateKeysChangeNothing) {
  open(fifteen_cities());
  run({keys::kDown, keys::kIns, keys::kEnter, keys::kCtrlEnter, keys::kDel, keys::kEsc});
  for (std::size_t k = 2; k < keyboard.at_key.size(); ++k) {
    EXPECT_EQ(window_differences(page_from(1, 2), keyboard.at_key[k]), "") << "key " << k;
  }
  EXPECT_EQ(ctx->action, context::action::kDone);
  EXPECT_EQ(ctx->zip.check().live_records, 15);
}

struct UpdateCase {
  const char* name;
  std::vector<int> keys;
  std::string first_city;  // the page afterwards, by its first city, and the bar
  int bar;
  std::string bar_city;
};

// With an update procedure: after an add or a change the page is rebuilt around the record
// written; after a delete it is rebuilt from the same first entry and the bar keeps its row.
TEST_F(ListTest, UpdatePointsRebuildTheListFromTheFile) {
  const UpdateCase cases[] = {
      {"add", {keys::kIns}, "Erie", 5, "Hope"},
      {"change", {keys::kEnter}, "Erie", 12, "Zion"},
      {"change with Ctrl+Enter", {keys::kDown, keys::kCtrlEnter}, "Erie", 12, "Zion"},
      {"delete", {keys::kDown, keys::kDown, keys::kDel}, "Albany", 3, "Dover"},
      {"delete the first entry", {keys::kDel}, "Boise", 1, "Boise"},
      {"delete near the end shows the last page", {keys::kPgDn, keys::kDel}, "Camden", 1, "Camden"},
  };
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.name);
    open(fifteen_cities());
    keyboard.at_key.clear();
    run(c.keys + std::vector<int>{keys::kEsc}, {.update = Update::kStandIn});
    const platform::Frame& after = keyboard.at_key.back();
    EXPECT_EQ(city_on_row(after, 1), c.first_city);
    EXPECT_EQ(bar_row(after), c.bar);
    EXPECT_EQ(city_on_row(after, c.bar), c.bar_city);
    EXPECT_EQ(ctx->action, context::action::kDone);
  }
}

// A record whose slot is damaged still shows from its key entries, but cannot be read: Enter
// calls no update procedure and the page is read again where it stands, the bar on its row; Del
// does nothing.
TEST_F(ListTest, ARecordThatCannotBeReadLeavesTheListWhereItIs) {
  open(fifteen_cities());
  ctx.reset();
  std::vector<std::uint8_t> bytes = files.contents("TALVERON.DAT");
  bytes.at(512 + 2 * 32 + 5) ^= 0x01;  // record 3, Camden: its checksum fails
  files.set_contents("TALVERON.DAT", bytes);
  ctx.emplace(platform, faulty);
  ctx->zip.open();
  ASSERT_EQ(ctx->last_error.code(), data::error::kNone);
  run({keys::kDown, keys::kDown, keys::kEnter, keys::kDel, keys::kEsc},
      {.update = Update::kStandIn});
  for (std::size_t k = 2; k < keyboard.at_key.size(); ++k) {
    EXPECT_EQ(window_differences(page_from(1, 3), keyboard.at_key[k]), "") << "key " << k;
  }
  EXPECT_EQ(ctx->zip.check().damaged, std::vector<std::int32_t>{3}) << "nothing was written";
}

// An empty file with an update procedure: the add opens at once, and the list then shows the
// new record highlighted.
TEST_F(ListTest, AnEmptyFileOpensTheAddAtOnce) {
  open({});
  run({keys::kEsc}, {.update = Update::kStandIn});
  ASSERT_EQ(keyboard.at_key.size(), 1u);
  EXPECT_EQ(city_on_row(keyboard.at_key[0], 1), "Hope");
  EXPECT_EQ(bar_row(keyboard.at_key[0]), 1);
}

// Lookup (ACTION 4): the list opens on the record at or after the buffer's key value; Enter
// picks the highlighted record into the buffer with ACTION 0; Esc leaves ACTION at 4.
TEST_F(ListTest, LookupPicksTheHighlightedRecord) {
  open(fifteen_cities());
  ctx->action = context::action::kLookup;
  ctx->zip.set_field(data::zip::kCity, "GA");
  run({keys::kDown, keys::kEnter});
  EXPECT_EQ(city_on_row(keyboard.at_key.at(0), bar_row(keyboard.at_key.at(0))), "Gary");
  EXPECT_EQ(ctx->action, context::action::kDone);
  EXPECT_EQ(text::clip(ctx->zip.field(data::zip::kCity)), "Helena");

  open(fifteen_cities());
  ctx->action = context::action::kLookup;
  run({keys::kEsc});
  EXPECT_EQ(ctx->action, context::action::kLookup);
}

// Esc on the list goes back through both gates and closes it, emptying the locate line on the
// way; Ctrl+Esc closes it at once. Either way the list reads no key after it.
TEST_F(ListTest, EscAndCtrlEscCloseTheList) {
  for (int key : {keys::kEsc, keys::kCtrlEsc}) {
    SCOPED_TRACE(key);
    open(fifteen_cities());
    run(typed("bo") + std::vector<int>{key, 'x'});
    EXPECT_EQ(scripted.keyboard.pending(), 1u);
    EXPECT_EQ(ctx->action, context::action::kDone);
  }
}

// The menu's second and third items open the two lists over the menu; Esc goes back to it.
TEST(ListsFromTheMenu, ItemsTwoAndThreeOpenTheLists) {
  app::testing::ProgramRun program;
  app::testing::write_zip_file(program.files, fifteen_cities());
  app::testing::write_state_file(program.files, app::testing::sample_states());
  ASSERT_TRUE(program
                  .run({keys::kDown, keys::kEnter, keys::kEsc, keys::kDown, keys::kEnter,
                        keys::kEsc, keys::kEsc, 'x'})
                  .ended_normally);
  const auto& at_key = program.keyboard.at_key;
  ASSERT_EQ(at_key.size(), 8u);
  ListView city{.kind = ListKind::kCityName, .rows = {}, .bar = 1, .locate = ""};
  ListView zip{.kind = ListKind::kZipCode, .rows = {}, .bar = 1, .locate = ""};
  const std::vector<ZipRow> rows = fifteen_cities();
  for (int n = 1; n <= 12; ++n) {
    const ZipRow& c = rows[static_cast<std::size_t>(n - 1)];
    const ZipRow& z =
        rows[static_cast<std::size_t>(kZipOrder[static_cast<std::size_t>(n - 1)] - 1)];
    city.rows.push_back({c.city, c.state, c.zip});
    zip.rows.push_back({z.city, z.state, z.zip});
  }
  EXPECT_EQ(differences(list_window(city), shown(at_key[2])), "");
  EXPECT_EQ(differences(list_window(zip), shown(at_key[5])), "");
  // Back on the menu, the window has put back what it covered.
  EXPECT_EQ(at_key[3], at_key[1]);
}

}  // namespace
}  // namespace talveron::browse::testing
