// BYSTATE: "Find Zip Code within a State". The state field in front of the list runs the state
// picker; the list then holds the picked state's ZIP records, by city and ZIP code, and a new
// record starts with that state. Esc on the list goes back to the picker for another state.

#include <array>

#include "browse/engine.h"
#include "browse/list_keys.h"
#include "browse/lists.h"
#include "context/program_context.h"
#include "screen/text.h"
#include "update/zip_form.h"

namespace talveron::browse {
namespace {

using namespace screen;
namespace zip = data::zip;

constexpr int kEntryFields[] = {zip::kCity, zip::kZip, zip::kState};
constexpr int kKeyFields[] = {zip::kState, zip::kCity, zip::kZip};
constexpr ListColumn kColumns[] = {{0, 3, 20}, {1, 24, 5}};  // the state is not shown

// 21 x 30 at display row 3, column 26, yellow on blue.
//
//   ╔════════════════════════════╗
//   ║       State: ..            ║
//   ║ City                 Zip   ║
//   ╠════════════════════════════╣
//   ║ .................... ..... ║   rows 5 to 18: the list
//   ╠════════════════════════════╣
//   ║Locate: ....................║
//   ╚════════════════════════════╝
constexpr ScreenItem kItems[] = {
    colour_area(4, 2, 15, 28, 0x0B),  // the separator and the list: light cyan on black
    colour_area(20, 10, 1, 1, 0x1A),  // the locate field: light green on blue
    colour_area(2, 16, 1, 1, 0x0F),   // the state: bright white on black
    double_frame(1, 1, 21, 30),
    repeat_group(2, 15).named("dividers"),
    text_run(4, 1, chars(0xCC, rep(28, 0xCD), 0xB9)).in("dividers"),
    text_run(2, 9, "State:"),
    display_field(2, 16, 2).named("state"),
    text_run(3, 3, "City"),
    text_run(3, 24, "Zip"),
    text_run(20, 2, "Locate:"),
    display_field(20, 10, 20).named("locate"),
    marker(20, 30).named("leave gate"),
    marker(2, 16).named("state field"),
    marker(2, 18).named("list gate"),
    repeat_group(14, 1).index(kListIndexSlot).named("rows"),
    point_field(5, 2, 28).in("rows").back_to("list gate").named("list"),
    display_field(5, 3, 20).in("rows").named("city"),
    display_field(5, 24, 5).in("rows").named("zip"),
};
constexpr auto kKeys =
    list_keys(std::to_array<KeyHelp>({
                  {"Ins", "Add", "Add a record of the state"},
                  {"Enter", "Change", "Change the highlighted record (also Ctrl+S)"},
                  {"Del", "Delete", "Delete the highlighted record, after Enter"},
                  {"Esc", "States", "Back to the states"},
                  {"Ctrl+X", "Menu", "Back to the menu at once (also Ctrl+Esc)"},
              }),
              "Locate: the first city of the state not below the text");
constexpr ScreenDef kWindow = window(21, 30, 3, 26, 0x1E, kItems).with_keys(kKeys);
static_assert(check(kWindow));
constexpr ItemId kStateShown = text_field(kWindow, "state");
constexpr int kStateField = field_number(kWindow, "state field");
constexpr ItemId kRowFields[] = {text_field(kWindow, "city"), text_field(kWindow, "zip")};
constexpr ListWindow kRoles = window_roles(kWindow, kRowFields);

// The list's configuration; each run adds its chosen state as the range and the own steps.
constexpr ListConfig kStateCities{
    .file = ListFile::kZip,
    .browse_key = zip::kStateKey,
    .locate_target = zip::kCity,
    .locate_max = 20,
    .page_rows = 14,
    .scroll_rows = 14,
    .scroll_cols = 28,
    .entry_fields = kEntryFields,
    .key_fields = kKeyFields,
    .columns = kColumns,
    .update = update::upd_zip,
};
static_assert(well_formed(kStateCities));
static_assert(window_fits(kStateCities, kRoles));

// The chosen state: the range the list is held at, and the state field's step.
class ChosenState final : public RangeLimit, public ListSteps {
 public:
  int leading_field() const override { return zip::kState; }
  std::string_view held_value() const override { return text::view(state_); }

  // The list starts on the state the record buffer holds, and stays blank until one is picked.
  bool opening(BrowseControl& list) override {
    text::store(state_, list.context().zip.field(zip::kState));
    return false;
  }
  void pass(BrowseControl& list) override {
    list.context().screens.write(kStateShown, text::view(state_));
  }
  Step own_field(BrowseControl& list, int field) override;

 private:
  std::array<char, 2> state_{' ', ' '};
};

// The state step: the picker, started on the chosen state. A pick becomes the chosen state and
// the list shows its first page. Without a pick the list closes: after Esc or Ctrl+Esc in the
// picker, and also when the picker closed without a key because STATES.DAT holds no state,
// where going on would call the picker again at once, without end.
Step ChosenState::own_field(BrowseControl& list, int field) {
  if (field != kStateField) return Step::kPass;
  context::ProgramContext& ctx = list.context();
  ctx.sta.set_field(data::sta::kAbb, ctx.zip.field(zip::kState));
  ctx.sta.get_by_key(data::sta::kAbbKey);
  const std::int16_t saved_action = ctx.action;
  ctx.action = context::action::kLookup;
  states_picker(ctx);
  const bool picked = ctx.action == context::action::kDone;
  ctx.action = saved_action;
  if (!picked) return Step::kClose;

  const std::string_view abb = ctx.sta.field(data::sta::kAbb);
  ctx.screens.write(kStateShown, abb);
  ctx.zip.set_field(zip::kState, abb);
  text::store(state_, abb);
  list.show_first_page();
  return Step::kPass;
}

}  // namespace

void by_state(context::ProgramContext& ctx) {
  ChosenState chosen;
  ListConfig config = kStateCities;
  config.range_limit = &chosen;
  config.steps = &chosen;
  browse(ctx, config, kRoles);
}

}  // namespace talveron::browse
