// STATES: the state picker. A read-only list of STATES.DAT by abbreviation, always run to pick
// (lookup): Enter picks the highlighted state into the STA record buffer with ACTION 0.

#include <array>

#include "browse/engine.h"
#include "browse/list_keys.h"
#include "browse/lists.h"
#include "data/declarations.h"

namespace talveron::browse {
namespace {

using namespace screen;

constexpr int kEntryFields[] = {data::sta::kAbb, data::sta::kStateName};
constexpr int kKeyFields[] = {data::sta::kAbb};
constexpr ListColumn kColumns[] = {{0, 3, 2}, {1, 6, 21}};

constexpr ListConfig kStates{
    .file = ListFile::kSta,
    .browse_key = data::sta::kAbbKey,
    .locate_target = data::sta::kAbb,
    .locate_max = 2,
    .page_rows = 11,
    .scroll_rows = 11,
    .scroll_cols = 26,
    .entry_fields = kEntryFields,
    .key_fields = kKeyFields,
    .columns = kColumns,
};
static_assert(well_formed(kStates));

// 21 x 29, yellow on black, placed next to the caller's state field.
//
//   ╔═══════════════════════════╗
//   ║          States           ║
//   ╠═══════════════════════════╣
//   ║ .. .....................  ║   rows 4 to 14: the list
//   ╠═══════════════════════════╣
//   ║  Press [ENTER] to Select  ║   blinking
//   ╠═══════════════════════════╣
//   ║ Use arrow keys, or type   ║
//   ║ part of state abbreviation║
//   ║         Locate: ..        ║
//   ╚═══════════════════════════╝
constexpr Chars kSeparator = chars(0xCC, rep(27, 0xCD), 0xB9);
constexpr ScreenItem kItems[] = {
    colour_area(20, 19, 1, 2, 0x0A),  // the locate field
    colour_area(4, 3, 1, 26, 0x0B),   // the first list row: its fields take light cyan
    colour_area(16, 4, 1, 23, 0x8F),  // "Press [ENTER] to Select", blinking
    double_frame(1, 1, 21, 29),
    repeat_group(2, 14).named("separators"),
    text_run(3, 1, kSeparator).in("separators"),
    text_run(15, 1, kSeparator),
    text_run(2, 12, "States"),
    text_run(16, 4, "Press [ENTER] to Select"),
    text_run(18, 3, "Use arrow keys, or type"),
    text_run(19, 3, "part of state abbreviation"),
    text_run(20, 11, "Locate:"),
    display_field(20, 19, 2).named("locate"),
    marker(20, 21).named("leave gate"),
    marker(20, 21).named("list gate"),
    repeat_group(11, 1).index(kListIndexSlot).named("rows"),
    point_field(4, 2, 26).in("rows").back_to("list gate").named("list"),
    display_field(4, 3, 2).in("rows").named("abbreviation"),
    display_field(4, 6, 21).in("rows").named("name"),
};
constexpr auto kKeys =
    list_keys(std::to_array<KeyHelp>({
                  {"Enter", "Pick", "Pick the highlighted state"},
                  {"Esc", "Back", "Back to the menu, no state picked"},
                  {"Ctrl+X", "Close", "Close the states at once (also Ctrl+Esc)"},
              }),
              "Locate: the first abbreviation not below the text");
constexpr ScreenDef kWindow = floating_window(21, 29, 0x0E, kItems).with_keys(kKeys);
static_assert(check(kWindow));
constexpr ItemId kRowFields[] = {text_field(kWindow, "abbreviation"), text_field(kWindow, "name")};
constexpr ListWindow kRoles = window_roles(kWindow, kRowFields);
static_assert(window_fits(kStates, kRoles));

}  // namespace

void states_picker(context::ProgramContext& ctx) { browse(ctx, kStates, kRoles); }

}  // namespace talveron::browse
