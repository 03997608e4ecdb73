// The input step: each case is {screen, starting values, selection, alerts, key script} ->
// {completed field and key code of each step, choice, variables, beeps, what the display showed
// while the last key was awaited}.

#include <optional>
#include <random>
#include <vector>

#include "test_screens.h"

namespace talveron::screen::testing {
namespace {

using namespace keys;  // NOLINT

// Chooses the screen a case opens, and with it how start and values are read: three texts for the
// form, a row pattern and then cur_row for the list, one text for the menu. kPair uses neither: it
// opens on city and state as they stand, and no values are compared for it.
enum class On { kForm, kList, kMenu, kPair };

// What one accept() must report. The selection comes last in the braces but is applied before the
// step: {1, kEsc, 6} selects field 6, runs the step and expects it to end on field 1 with Esc.
struct Step {
  int field;
  int keycode;
  int select = 0;  // select_field before this step (0: none)
};

// A cell run the display showed at the last wait for a key.
struct Shown {
  int row;
  int col;
  std::string text;
  // Signed, so that -1 stays clear of the attributes 0x00 to 0xFF, all of which a case can ask
  // for.
  int attr = -1;  // -1: not checked
};

// One row of the tables below. Their designated initializers must follow the order of these
// members, so a member added or moved has to keep that order valid. Empty values and an unset
// choice are not compared, but beeps always is: a case that leaves it out states that nothing
// beeped.
struct StepCase {
  std::string name;
  On on;
  std::vector<int> keys;
  std::vector<Step> steps;  // one accept() per entry
  int select = 0;           // select_field before the first step (0: none)
  std::vector<int> alerts = {};
  // Missing entries fall back to SPRINGFIELD, IL and 62701 for the form, to five filled rows for
  // the list and to an empty text for the menu.
  std::vector<std::string> start = {};  // form: city, state, zip; list: row pattern; menu: text
  int start_row = 1;                    // list: cur_row before the first step
  // Optional rather than 0 by default, because 0 is itself an expected result: Esc in a menu
  // chooses nothing.
  std::optional<int> choice = {};
  // A form case gives either no values or all three, since Runs reads entries 0 to 2 once the list
  // is not empty.
  std::vector<std::string> values = {};  // form: city, state, zip afterwards; list: cur_row
  int beeps = 0;
  std::vector<Shown> shown = {};
  std::optional<platform::Cursor> cursor = {};
};

// GoogleTest prints a parameter through this operator, so a failure shows the case name instead of
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const StepCase& c) { return os << c.name; }

// The name becomes part of the test's name, so it must be unique within its table and hold nothing
// but letters, digits and underscores.
std::string case_name(const ::testing::TestParamInfo<StepCase>& param) { return param.param.name; }

class InputStepTest : public ScreenTest, public ::testing::WithParamInterface<StepCase> {};

// Prepares the variables and opens the screen, then sets alerts and selection, types the whole key
// script ahead and runs one accept() per expected step. What a step leaves unread is there for the
// next one; a step that wants more keys than the script has ends in a ScriptError, which fails the
// case.
TEST_P(InputStepTest, Runs) {
  const StepCase& c = GetParam();
  std::optional<OpenScreen> open;
  switch (c.on) {
    case On::kForm:
      text::store(city, c.start.size() > 0 ? c.start[0] : "SPRINGFIELD");
      text::store(state, c.start.size() > 1 ? c.start[1] : "IL");
      text::store(zip, c.start.size() > 2 ? c.start[2] : "62701");
      open.emplace(open_form());
      break;
    case On::kList:
      // Set before the open and the filling; the bar cases count on cur_row still holding
      // start_row when the first step begins.
      cur_row = c.start_row;
      open.emplace(open_list());
      fill_list(c.start.empty() ? "XXXXX" : c.start[0]);
      break;
    case On::kMenu:
      text::store(menu_text, c.start.empty() ? "" : c.start[0]);
      open.emplace(open_menu());
      break;
    case On::kPair:
      open.emplace(screens.open_screen(kPair, {.texts = {city, state}}));
      break;
  }
  for (int key : c.alerts) screens.alert(key);
  // Comes after the open because a selection without an open screen has no effect, as NoOpenScreen
  // checks. Selecting field 2 of the form at the start skips its opening marker, which would
  // otherwise take a step of its own.
  if (c.select != 0) screens.select_field(c.select);
  p.keyboard.type(c.keys);

  // The checks are EXPECTs, so a wrong step does not hide the later ones; the message counts steps
  // from 1.
  for (std::size_t k = 0; k < c.steps.size(); ++k) {
    if (c.steps[k].select != 0) screens.select_field(c.steps[k].select);
    screens.accept();
    EXPECT_EQ(screens.field(), c.steps[k].field) << "step " << k + 1;
    EXPECT_EQ(screens.keycode(), c.steps[k].keycode) << "step " << k + 1;
  }
  // Catches a step that completed too early, which the field and key code alone might not show.
  EXPECT_EQ(p.keyboard.pending(), 0u) << "keys left unread";
  if (c.choice) {
    EXPECT_EQ(screens.choice(), *c.choice);
  }
  if (c.on == On::kForm && !c.values.empty()) {
    // The expected text is fitted to the variable's width, so the blanks after it are compared too
    // and leftovers of a longer old value would be found.
    EXPECT_EQ(text::view(city), text::fit(c.values[0], 20));
    EXPECT_EQ(text::view(state), text::fit(c.values[1], 2));
    EXPECT_EQ(text::view(zip), text::fit(c.values[2], 5));
  }
  if (c.on == On::kList && !c.values.empty()) {
    EXPECT_EQ(std::to_string(cur_row), c.values[0]);
  }
  if (c.on == On::kMenu && !c.values.empty()) {
    EXPECT_EQ(text::clip(text::view(menu_text)), c.values[0]);
  }
  EXPECT_EQ(beeps(), c.beeps);
  // Compares what the display was last given, not the current frame. A completed step has already
  // taken the highlight out of the frame, but the display still has the picture from the last
  // wait, where an active field can be seen in 0x70.
  ExpectedScreen expected;
  for (const Shown& s : c.shown) {
    if (s.attr < 0) {
      expected.text(s.row, s.col, s.text);
    } else {
      expected.text(s.row, s.col, s.text, static_cast<std::uint8_t>(s.attr));
    }
  }
  EXPECT_EQ(shown_differences(expected), "") << screen_dump();
  if (c.cursor) {
    // Read from the display for the same reason: after a step the cursor of screens is hidden.
    EXPECT_EQ(p.display.cursor(), *c.cursor);
  }
}

// The form opens floating against the last output area, which is (1, 1) on a fresh system:
// rows 2 to 9, columns 1 to 36. Field 2 (City) is at display row 5, column 13.
constexpr int kCityRow = 5;
// The frame, two blanks, "City", four blanks and the colon take columns 1 to 12, so the text
// starts at 13.
constexpr int kCityCol = 13;

// The scripts are empty, so a marker that tried to read a key would fail the case. Completing
// without a key is reported as keycode 0.
const StepCase kMarkerCases[] = {
    {.name = "marker_completes_without_a_key", .on = On::kForm, .keys = {}, .steps = {{1, 0}}},
    {.name = "selected_marker_completes_at_once",
     .on = On::kForm,
     .keys = {},
     .steps = {{5, 0}},
     .select = 5},
};

// Most scripts select City, 20 columns wide, and type over SPRINGFIELD. The tab case shows the
// stops: Tab goes from column 1 to 9, where T replaces E; the next goes from 10 to 17 for U; the
// last finds no stop before the end and takes column 20 for V. Moving back is reported by the
// field it arrives at: Esc in City ends the step as {1, kEsc}, not as field 2. An Esc that has
// typing to undo does not end the step, so X, Esc, Esc is one step.
const StepCase kEntryCases[] = {
    {.name = "overwrite_is_the_start_mode",
     .on = On::kForm,
     .keys = {'A', 'B', kEnter},
     .steps = {{2, kEnter}},
     .select = 2,
     .values = {"ABRINGFIELD", "IL", "62701"}},
    {.name = "insert_mode_pushes_the_rest_right",
     .on = On::kForm,
     .keys = {kIns, 'A', 'B', kEnter},
     .steps = {{2, kEnter}},
     .select = 2,
     .values = {"ABSPRINGFIELD", "IL", "62701"}},
    {.name = "insert_into_a_full_field_beeps_and_loses_nothing",
     .on = On::kForm,
     .keys = {kIns, 'X', kEnter},
     .steps = {{3, kEnter}},
     .select = 3,
     .values = {"SPRINGFIELD", "IL", "62701"},
     .beeps = 1},
    {.name = "end_goes_past_the_last_character",
     .on = On::kForm,
     .keys = {kEnd, 'X', kEnter},
     .steps = {{2, kEnter}},
     .select = 2,
     .values = {"SPRINGFIELDX", "IL", "62701"}},
    {.name = "left_right_home",
     .on = On::kForm,
     .keys = {kEnd, kHome, kRight, kRight, kRight, kLeft, 'x', kEnter},
     .steps = {{2, kEnter}},
     .select = 2,
     .values = {"SPxINGFIELD", "IL", "62701"}},
    {.name = "ctrl_right_and_ctrl_left_move_by_words",
     .on = On::kForm,
     .keys = {kCtrlRight, 'Z', kCtrlLeft, kCtrlLeft, 'n', kEnter},
     .steps = {{2, kEnter}},
     .select = 2,
     .start = {"NEW YORK", "NY", "10001"},
     .values = {"nEW ZORK", "NY", "10001"}},
    {.name = "ctrl_end_goes_to_the_last_column_ctrl_home_to_the_first",
     .on = On::kForm,
     .keys = {kCtrlEnd, 'Q', kCtrlHome, 'R', kEnter},
     .steps = {{2, kEnter}},
     .select = 2,
     .values = {"RPRINGFIELD        Q", "IL", "62701"}},
    {.name = "tab_stops_every_8_columns",
     .on = On::kForm,
     .keys = {kTab, 'T', kTab, 'U', kTab, 'V', kEnter},
     .steps = {{2, kEnter}},
     .select = 2,
     .values = {"SPRINGFITLD     U  V", "IL", "62701"}},
    {.name = "shift_tab_goes_back_to_the_previous_stop",
     .on = On::kForm,
     .keys = {kTab, kRight, kRight, kShiftTab, 'T', kShiftTab, kShiftTab, 'S', kEnter},
     .steps = {{2, kEnter}},
     .select = 2,
     .values = {"SPRINGFITLD", "IL", "62701"}},
    {.name = "backspace_and_del_pull_the_rest_left",
     .on = On::kForm,
     .keys = {kEnd, kBackspace, kHome, kDel, kBackspace, kEnter},
     .steps = {{2, kEnter}},
     .select = 2,
     .values = {"PRINGFIEL", "IL", "62701"}},
    {.name = "left_justify_removes_leading_blanks",
     .on = On::kForm,
     .keys = {' ', ' ', kEnter},
     .steps = {{2, kEnter}},
     .select = 2,
     .values = {"RINGFIELD", "IL", "62701"},
     .shown = {}},
    {.name = "down_completes_like_enter",
     .on = On::kForm,
     .keys = {'C', 'A', kDown},
     .steps = {{3, kDown}},
     .select = 3,
     .values = {"SPRINGFIELD", "CA", "62701"}},
    {.name = "unhandled_key_beeps_and_is_ignored",
     .on = On::kForm,
     .keys = {f(1), kPgDn, 'X', kEnter},
     .steps = {{2, kEnter}},
     .select = 2,
     .values = {"XPRINGFIELD", "IL", "62701"},
     .beeps = 2},
    {.name = "esc_undoes_this_visit_and_stays",
     .on = On::kForm,
     .keys = {'X', 'Y', kEsc, kEnter},
     .steps = {{2, kEnter}},
     .select = 2,
     .values = {"SPRINGFIELD", "IL", "62701"}},
    {.name = "esc_with_nothing_pending_moves_back_to_the_marker",
     .on = On::kForm,
     .keys = {kEsc},
     .steps = {{1, 0}, {1, kEsc}}},
    {.name = "esc_twice_moves_back_after_undoing",
     .on = On::kForm,
     .keys = {'X', kEsc, kEsc},
     .steps = {{1, 0}, {1, kEsc}},
     .values = {"SPRINGFIELD", "IL", "62701"}},
    {.name = "up_discards_and_moves_back",
     .on = On::kForm,
     .keys = {'X', kUp},
     .steps = {{1, 0}, {1, kUp}},
     .values = {"SPRINGFIELD", "IL", "62701"}},
    {.name = "ctrl_q_restores_and_moves_back",
     .on = On::kForm,
     .keys = {'X', kCtrlQ},
     .steps = {{1, 0}, {1, kCtrlQ}},
     .values = {"SPRINGFIELD", "IL", "62701"}},
    {.name = "ctrl_esc_not_alerted_restores_and_moves_back",
     .on = On::kForm,
     .keys = {'X', kCtrlEsc},
     .steps = {{1, 0}, {1, kCtrlEsc}},
     .values = {"SPRINGFIELD", "IL", "62701"}},
    {.name = "ctrl_esc_alerted_completes_storing_the_edit",
     .on = On::kForm,
     .keys = {'X', kCtrlEsc},
     .steps = {{1, 0}, {2, kCtrlEsc}},
     .alerts = {kCtrlEnter, kCtrlEsc},
     .values = {"XPRINGFIELD", "IL", "62701"}},
    {.name = "ctrl_enter_alerted_stores_the_edited_value",
     .on = On::kForm,
     .keys = {'C', 'A', kCtrlEnter},
     .steps = {{3, kCtrlEnter}},
     .select = 3,
     .alerts = {kCtrlEnter, kCtrlEsc},
     .values = {"SPRINGFIELD", "CA", "62701"}},
    {.name = "ctrl_enter_not_alerted_completes_too",
     .on = On::kForm,
     .keys = {'C', kCtrlEnter},
     .steps = {{3, kCtrlEnter}},
     .select = 3,
     .values = {"SPRINGFIELD", "CL", "62701"}},
    {.name = "field_is_highlighted_with_the_cursor_at_the_edit_position",
     .on = On::kForm,
     .keys = {kEnd, kEnter},
     .steps = {{2, kEnter}},
     .select = 2,
     .shown = {{kCityRow, kCityCol, "SPRINGFIELD         ", 0x70},
               {kCityRow + 1, kCityCol, "IL", 0x0F}},
     .cursor = platform::Cursor{true, kCityRow, kCityCol + 11}},
};

// One step can move back through several fields. In the first case Enter completes City and State;
// the fourth step then waits in field 4, and its three Escs go to 3, to 2 and to the marker in
// field 1. The entry fields on the way wait for the next key, while the marker completes at once,
// so that is where the step ends, with the key code still Esc.
const StepCase kMovingBackCases[] = {
    {.name = "back_to_the_nearest_entered_field",
     .on = On::kForm,
     .keys = {kEnter, kEnter, kEsc, kEsc, kEsc},
     .steps = {{1, 0}, {2, kEnter}, {3, kEnter}, {1, kEsc}}},
    {.name = "fields_skipped_by_a_selection_are_passed_over",
     .on = On::kForm,
     .keys = {kEnter, kEsc, kEsc},  // from 6 straight back to City, then to the marker
     .steps = {{1, 0}, {2, kEnter}, {1, kEsc, 6}}},
    {.name = "up_in_a_pause_moves_back",
     .on = On::kForm,
     .keys = {kUp},
     .steps = {{1, 0}, {1, kUp}}},
    {.name = "any_other_key_completes_a_pause",
     .on = On::kForm,
     .keys = {'k'},
     .steps = {{6, 'k'}},
     .select = 6},
    {.name = "nothing_to_pass_beeps_and_stays_in_field_1",
     .on = On::kPair,
     .keys = {kEsc, kUp, 'Z', kEnter},
     .steps = {{1, kEnter}},
     .beeps = 2},
    {.name = "explicit_previous_field_is_taken_straight",
     .on = On::kList,
     .keys = {kEsc},
     .steps = {{2, kEsc}},
     .select = kListBar},
};

// Fields 1 and 2 are markers and field 3 is a menu of three items. The long movement script visits
// items 3, 2, 3, 2, 3, 2, 1 and 2, so Enter chooses 2. The default highlight drops the bright bit
// before swapping the colours: 0x1E becomes 0x16 and then 0x61, unlike the kReverse modifier,
// which gives 0x69. A letter beeps even when an item begins with it, as S does for Second.
const StepCase kMenuCases[] = {
    {.name = "markers_pass_then_the_menu_waits",
     .on = On::kMenu,
     .keys = {kDown, kEnter},
     .steps = {{1, 0}, {2, 0}, {3, kEnter}},
     .choice = 2,
     .values = {"Second"},
     .shown = {{5, 10, "First choice", 0x1E}, {6, 10, "Second", 0x0F}}},
    {.name = "movement_wraps_round",
     .on = On::kMenu,
     .keys = {kUp, kEnter},
     .steps = {{3, kEnter}},
     .select = 3,
     .choice = 3},
    {.name = "home_end_tab_shift_tab_left_right",
     .on = On::kMenu,
     .keys = {kEnd, kShiftTab, kTab, kLeft, kRight, kLeft, kHome, kRight, kEnter},
     .steps = {{3, kEnter}},
     .select = 3,
     .choice = 2},
    {.name = "default_highlight_is_reversed_without_bright",
     .on = On::kMenu,
     .keys = {kEnd, kEnter},
     .steps = {{3, kEnter}},
     .select = 3,
     .choice = 3,
     .shown = {{7, 10, "Third", 0x61}}},
    {.name = "esc_chooses_nothing_and_moves_back",
     .on = On::kMenu,
     .keys = {kDown, kEsc},
     .steps = {{1, 0}, {2, 0}, {2, kEsc}},
     .choice = 0},
    {.name = "typed_character_beeps",
     .on = On::kMenu,
     .keys = {'S', f(2), kEnter},
     .steps = {{3, kEnter}},
     .select = 3,
     .choice = 1,
     .beeps = 2},
    {.name = "entered_on_the_item_its_variable_holds",
     .on = On::kMenu,
     .keys = {kEnter},
     .steps = {{3, kEnter}},
     .select = 3,
     .start = {"Third"},
     .choice = 3},
    {.name = "alerted_key_chooses_the_highlighted_item",
     .on = On::kMenu,
     .keys = {kDown, kCtrlEnter},
     .steps = {{3, kCtrlEnter}},
     .select = 3,
     .alerts = {kCtrlEnter},
     .choice = 2},
};

// Fields 1 and 2 are gates and field 3 is the bar over five rows; in a start pattern X is a filled
// row and a dot a blank one. With X.X.X the bar goes from 1 to 3, to 5 and back to 3. Up or Down
// with no filled row left in that direction completes the step instead of wrapping as a menu does.
// Ctrl+Enter must be alerted here or it beeps, whereas an entry field completes on it either way.
// Esc leaves cur_row at its old value although the bar has moved.
const StepCase kPointCases[] = {
    {.name = "gates_pass_then_the_bar_moves",
     .on = On::kList,
     .keys = {kDown, kDown, kEnter},
     .steps = {{1, 0}, {2, 0}, {3, kEnter}},
     .choice = 3,
     .values = {"3"},
     .shown = {{kListTop + 2, kListLeft, " ROW 3            ", 0x70},
               {kListTop, kListLeft, " ROW 1", 0x0F}}},
    {.name = "up_on_the_first_row_completes",
     .on = On::kList,
     .keys = {kUp},
     .steps = {{3, kUp}},
     .select = kListBar,
     .choice = 1,
     .values = {"1"}},
    {.name = "down_on_the_last_row_completes",
     .on = On::kList,
     .keys = {kDown, kDown},
     .steps = {{3, kDown}},
     .select = kListBar,
     .start_row = 4,
     .choice = 5,
     .values = {"5"}},
    {.name = "bar_on_a_blank_row_moves_to_the_first_filled_one",
     .on = On::kList,
     .keys = {kEnter},
     .steps = {{3, kEnter}},
     .select = kListBar,
     .start = {"XXX.."},
     .start_row = 5,
     .choice = 1,
     .values = {"1"}},
    {.name = "down_into_blank_rows_completes",
     .on = On::kList,
     .keys = {kDown},
     .steps = {{3, kDown}},
     .select = kListBar,
     .start = {"XXX.."},
     .start_row = 3,
     .choice = 3},
    {.name = "moves_pass_over_blank_rows",
     .on = On::kList,
     .keys = {kDown, kDown, kUp, kEnter},
     .steps = {{3, kEnter}},
     .select = kListBar,
     .start = {"X.X.X"},
     .choice = 3},
    {.name = "all_rows_blank_completes_without_a_key",
     .on = On::kList,
     .keys = {},
     .steps = {{3, 0}},
     .select = kListBar,
     .start = {"....."}},
    {.name = "home_and_end",
     .on = On::kList,
     .keys = {kEnd, kEnter},
     .steps = {{3, kEnter}},
     .select = kListBar,
     .start = {"XXXX."},
     .start_row = 2,
     .choice = 4},
    {.name = "home_goes_to_the_first_row",
     .on = On::kList,
     .keys = {kHome, kPgDn},
     .steps = {{3, kPgDn}},
     .select = kListBar,
     .start_row = 4,
     .choice = 1},
    {.name = "other_special_keys_beep",
     .on = On::kList,
     .keys = {kLeft, f(1), kCtrlEnter, kTab, kEnter},
     .steps = {{3, kEnter}},
     .select = kListBar,
     .choice = 1,
     .beeps = 4},
    {.name = "alerted_ctrl_enter_completes_with_the_row",
     .on = On::kList,
     .keys = {kDown, kCtrlEnter},
     .steps = {{3, kCtrlEnter}},
     .select = kListBar,
     .alerts = {kCtrlEnter, kCtrlEsc},
     .choice = 2,
     .values = {"2"}},
    {.name = "esc_does_not_write_the_row",
     .on = On::kList,
     .keys = {kDown, kEsc},
     .steps = {{2, kEsc}},
     .select = kListBar,
     .values = {"1"}},
};

// The first argument prefixes the test names, as in Entry/InputStepTest.Runs/left_right_home, so a
// filter can run one table alone.
INSTANTIATE_TEST_SUITE_P(Markers, InputStepTest, ::testing::ValuesIn(kMarkerCases), case_name);
INSTANTIATE_TEST_SUITE_P(Entry, InputStepTest, ::testing::ValuesIn(kEntryCases), case_name);
INSTANTIATE_TEST_SUITE_P(MovingBack, InputStepTest, ::testing::ValuesIn(kMovingBackCases),
                         case_name);
INSTANTIATE_TEST_SUITE_P(Menu, InputStepTest, ::testing::ValuesIn(kMenuCases), case_name);
INSTANTIATE_TEST_SUITE_P(Point, InputStepTest, ::testing::ValuesIn(kPointCases), case_name);

// Each list key that completes the bar reports the bar's row as the choice.
TEST_F(ScreenTest, PointCompletingKeys) {
  // Plain characters complete the bar, unlike in a menu, where they beep. Home and End are absent
  // because they move the bar, but Ctrl+Home and Ctrl+End belong here.
  const int completing[] = {kEnter,    kBackspace, kPgUp,    kPgDn, kIns, kDel, kCtrlPgUp,
                            kCtrlPgDn, kCtrlHome,  kCtrlEnd, ' ',   'a',  0xE9};
  auto list = open_list();
  fill_list("XXXXX");
  for (int key : completing) {
    // Each pass leaves cur_row at 3, so it goes back to 2 and the bar is selected again. Down then
    // moves to 3, which tells the reported row apart from the starting one.
    cur_row = 2;
    screens.select_field(kListBar);
    p.keyboard.type({kDown, key});
    screens.accept();
    EXPECT_EQ(screens.field(), kListBar) << key;
    EXPECT_EQ(screens.keycode(), key);
    EXPECT_EQ(screens.choice(), 3);
    EXPECT_EQ(cur_row, 3);
  }
  // Checked once after the loop, for all the keys together.
  EXPECT_EQ(beeps(), 0);
}

// The update form's Ctrl+Enter: the fields go into their variables and the walk starts from
// the field the step stopped on: every field completes in turn with keycode 0 until the last
// one, and the next step waits in the last field.
TEST_F(ScreenTest, WalkCompletesFieldAfterFieldThenWaitsInTheLast) {
  // The leading blanks make it visible that completing City justifies the text.
  text::store(city, "  LEFT");
  text::store(state, "IL");
  text::store(zip, "62701");
  auto form = open_form();
  screens.alert(kCtrlEnter);
  // Enter completes City, N and Ctrl+Enter complete State, and k has to outlast the walk, which
  // must read no key.
  p.keyboard.type({kEnter, 'N', kCtrlEnter, 'k'});
  screens.accept();  // the opening marker
  screens.accept();  // City: Enter
  screens.accept();  // State: N, Ctrl+Enter
  // Fatal, because the walk starts from the completed field and the numbers expected below hold
  // only from field 3.
  ASSERT_EQ(screens.field(), 3);
  ASSERT_EQ(screens.keycode(), kCtrlEnter);

  screens.walk_from_completed_field();
  EXPECT_EQ(screens.keycode(), 0);
  // State, already completed, is completed once more as the first field of the walk. Field 6 is
  // the pause, which does not wait while the walk passes it; walking() turns false once it has
  // completed.
  for (int expected : {3, 4, 5, 6}) {
    EXPECT_TRUE(screens.walking());
    screens.accept();
    EXPECT_EQ(screens.field(), expected);
    EXPECT_EQ(screens.keycode(), 0);
  }
  EXPECT_FALSE(screens.walking());
  EXPECT_EQ(text::view(city), text::fit("LEFT", 20));  // completed forward: left-justified
  EXPECT_EQ(text::view(state), "NL");
  screens.accept();  // waits in the pause field for a key
  EXPECT_EQ(screens.field(), 6);
  EXPECT_EQ(screens.keycode(), 'k');
}

// select_all() starts a walk, and a later select_field() ends it only when it names the field
// completed last. Here that is the marker, field 1, so selecting 4 lets the walk go on.
TEST_F(ScreenTest, SelectingTheCompletedFieldEndsTheWalk) {
  auto form = open_form();
  screens.accept();
  screens.select_all();
  screens.select_field(screens.field());
  EXPECT_FALSE(screens.walking());
  screens.select_all();
  screens.select_field(4);
  EXPECT_TRUE(screens.walking());
}

TEST_F(ScreenTest, SelectionStaysOnTheLastFieldAfterItCompletes) {
  auto form = open_form();
  // Selections are held within the form's fields 1 to 6: 99 becomes 6 here, and 0 becomes 1 at the
  // end.
  screens.select_field(99);
  EXPECT_EQ(screens.selected(), 6);
  // One key for each accept(): the selection cannot move past the pause in field 6, so the second
  // step waits there again.
  p.keyboard.type({'a', 'b'});
  screens.accept();
  EXPECT_EQ(screens.selected(), 6);
  screens.select_relative(1);  // past the last field
  EXPECT_EQ(screens.selected(), 6);
  screens.accept();
  EXPECT_EQ(screens.field(), 6);
  EXPECT_EQ(screens.keycode(), 'b');
  screens.select_field(0);
  EXPECT_EQ(screens.selected(), 1);
}

// A window opened by a procedure called from the last field closes, and the next step enters
// that field again with its variable's item.
TEST_F(ScreenTest, MenuComesBackAfterACalledWindow) {
  auto menu = open_menu();
  p.keyboard.type({kDown, kEnter, kEnter, kEnter});
  screens.accept();
  screens.accept();
  screens.accept();
  ASSERT_EQ(screens.choice(), 2);
  {
    // The form's first field is a marker, so its step takes none of the typed keys. The form
    // closes at the end of this block, which makes the menu the current screen again.
    auto called = open_form();
    screens.accept();
    EXPECT_EQ(screens.field(), 1);
  }
  // A caller that still needs the key of its own step must read it before it opens another screen.
  EXPECT_EQ(screens.keycode(), 0);  // the called screen's opening set it
  // No Down is needed this time: the menu variable holds Second, so the highlight starts on item 2
  // and Enter alone chooses it.
  screens.accept();
  EXPECT_EQ(screens.field(), 3);
  EXPECT_EQ(screens.choice(), 2);
}

// Without a screen the queries answer 0 and the selections do nothing; accept() is the call that
// throws, as it would have no field to complete.
TEST_F(ScreenTest, NoOpenScreen) {
  EXPECT_EQ(screens.field(), 0);
  EXPECT_EQ(screens.selected(), 0);
  screens.select_field(2);
  screens.select_all();
  EXPECT_EQ(screens.field_row(1), 0);
  // Caught by hand rather than with EXPECT_THROW, so that both the code and the text of the error
  // can be checked.
  try {
    screens.accept();
    FAIL() << "accept without a screen returned";
  } catch (const ScreenError& e) {
    EXPECT_EQ(e.code(), 58);
    EXPECT_STREQ(e.what(), "NO OPEN SCREEN");
  }
}

// A picture without fields must not hold the program up: accept() returns without reading a key,
// and field() stays 0.
TEST_F(ScreenTest, ScreenWithoutFieldsReturnsAtOnce) {
  constexpr ScreenItem kItems[] = {text_run(1, 1, "Loading....")};
  auto loading = screens.open_screen(full_screen(0x07, kItems));
  screens.accept();
  EXPECT_EQ(screens.field(), 0);
  EXPECT_EQ(p.keyboard.keys_read(), 0);
}

// Random key scripts against every test screen. Between input steps no field is highlighted,
// so every cell keeps the attribute it had before the step; the completed field, the selection
// and the list's index stay in range; nothing is read past the script.
TEST_F(ScreenTest, RandomKeysLeaveNoHighlightBehind) {
  std::vector<int> pool = {'a', 'Z', ' ', 0xE9, kCtrlQ, f(1), alt('X')};
  // Takes every code from kEsc to kCtrlSpace, so codes in between that have no key name are tried
  // as well.
  for (int code = kEsc; code <= kCtrlSpace; ++code) pool.push_back(code);
  // The seed is fixed and the standard defines the sequence of mt19937. With a plain remainder
  // instead of a library distribution, a run number in a failure message stands for the same
  // script everywhere.
  std::mt19937 random(20240601);
  // Screen, starting row, row pattern and alert all follow from the run number and repeat every 60
  // runs, so 300 runs meet each such combination five times, each time with a new random script of
  // 0 to 29 keys.
  for (int run = 0; run < 300; ++run) {
    const ScreenDef* defs[] = {&kForm, &kList, &kMenu};
    const ScreenDef& def = *defs[run % 3];
    cur_row = 1 + run % 5;
    auto open = screens.open_screen(def, {.texts = {city, state, zip}, .indexes = {&cur_row}});
    // In the second pattern rows 3 and 5 are blank, so some runs start with cur_row on a row where
    // the bar cannot stay.
    if (&def == &kList) fill_list(run % 2 ? "XX.X." : "XXXXX");
    if (run % 4 == 0) screens.alert(kCtrlEnter);
    const int length = static_cast<int>(random() % 30);
    for (int k = 0; k < length; ++k) p.keyboard.type(pool[random() % pool.size()]);
    for (;;) {
      // A copy taken before the step. Only attributes are compared with it, because typing may
      // rightly change the characters.
      const platform::Frame before = screens.frame();
      try {
        screens.accept();
      } catch (const scripted::ScriptError&) {
        // Leaves before the checks, since the interrupted step may still have its field
        // highlighted and the cursor showing. Running out of keys is the normal end of a run: the
        // last field of each of these screens waits for a key.
        break;  // the script ran out inside the step
      }
      for (int r = 1; r <= platform::kRows; ++r) {
        for (int c = 1; c <= platform::kCols; ++c) {
          ASSERT_EQ(screens.frame().at(r, c).attr, before.at(r, c).attr)
              << "run " << run << " row " << r << " col " << c << "\n"
              << dump_now();
        }
      }
      // The lower bound is 1 because each of these screens has fields; 0 would mean that none was
      // completed.
      ASSERT_GE(screens.field(), 1);
      ASSERT_LE(screens.field(), field_count(def));
      ASSERT_GE(screens.selected(), 1);
      ASSERT_LE(screens.selected(), field_count(def));
      // The list has five rows, and its index must stay on one of them whatever keys came.
      ASSERT_GE(cur_row, 1);
      ASSERT_LE(cur_row, 5);
      ASSERT_FALSE(screens.cursor().visible);
    }
    // The script error comes when a key is wanted and none is left, so nothing can be pending
    // here.
    ASSERT_EQ(p.keyboard.pending(), 0u);
  }
}

}  // namespace
}  // namespace talveron::screen::testing
