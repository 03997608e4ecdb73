#include "app/main_menu.h"

#include <array>

#include "browse/lists.h"
#include "platform/key_codes.h"
#include "screen/text.h"

namespace talveron::app {
namespace {

using namespace screen;

// A text centred in the columns first..last of a row.
constexpr int centred_col(int first, int last, std::string_view text) {
  return first + (last - first + 1 - static_cast<int>(text.size()) + 1) / 2;
}

constexpr std::string_view kTitle = "Talveron";
constexpr std::string_view kTitleCredit = "Version 0.1";
constexpr std::string_view kBoxCreditTop = "ZIP data";
// The sources of the bundled ZIP data; the credits screen gives their versions and dates.
constexpr std::string_view kBoxCreditBottom = "zipcodes, GeoNames";

constexpr int kMenuSlot = 0;

// 24 x 80 at display row 2: row 1 of the display stays free for the free-memory figure. Every
// text takes the colour already in its cells.
constexpr ScreenItem kMenuItems[] = {
    // Colour areas.
    colour_area(3, 24, 5, 34, 0x1F),   // title box
    colour_area(11, 26, 5, 32, 0x1E),  // menu box
    colour_area(1, 2, 1, 78, 0x0E),
    colour_area(1, 80, 23, 1, 0x0E),
    colour_area(24, 2, 1, 79, 0x0E),
    colour_area(1, 1, 24, 1, 0x0E),
    colour_area(23, 33, 1, 19, 0x0A),
    colour_area(22, 37, 1, 10, 0x0B),
    colour_area(22, 52, 2, 1, 0x0E),
    colour_area(21, 32, 1, 21, 0x0E),
    colour_area(21, 31, 4, 1, 0x0E),
    // The frame, with the small box at the bottom centre joining it.
    double_frame(1, 1, 24, 80),
    double_frame(21, 31, 4, 22),
    text_run(24, 31, chars(0xCA, rep(20, 0xCD), 0xCA)),  // where the small box meets the frame
    // The shaded background with the boxes' shadows.
    repeat_group(3, 8).named("shade rows 2 10 18"),
    text_run(2, 2, chars(rep(78, 0xB2))).in("shade rows 2 10 18"),
    text_run(3, 2, chars(rep(22, 0xB2), rep(34, kTransparent), rep(22, 0xB2))),
    repeat_group(4, 1).named("title box shadow"),
    text_run(4, 2, chars(rep(22, 0xB2), rep(34, kTransparent), 0xB0, rep(21, 0xB2)))
        .in("title box shadow"),
    text_run(8, 2, chars(rep(23, 0xB2), rep(34, 0xB0), rep(21, 0xB2))),
    repeat_group(2, 8).named("shade rows 9 17"),
    text_run(9, 2, chars(rep(78, 0xB2))).in("shade rows 9 17"),
    text_run(11, 2, chars(rep(24, 0xB2), rep(32, kTransparent), rep(22, 0xB2))),
    repeat_group(4, 1).named("menu box shadow"),
    text_run(12, 2, chars(rep(24, 0xB2), rep(32, kTransparent), 0xB0, rep(21, 0xB2)))
        .in("menu box shadow"),
    text_run(16, 2, chars(rep(25, 0xB2), rep(32, 0xB0), rep(21, 0xB2))),
    repeat_group(2, 1).named("shade rows 19 20"),
    text_run(19, 2, chars(rep(78, 0xB2))).in("shade rows 19 20"),
    repeat_group(3, 1).named("small box shade"),
    text_run(21, 2, chars(rep(29, 0xB2), rep(22, kTransparent), rep(27, 0xB2)))
        .in("small box shade"),
    // The title box and the menu box.
    double_frame(3, 24, 5, 34),
    double_frame(11, 26, 5, 32),
    // Title and credit lines.
    text_run(4, centred_col(25, 56, kTitle), kTitle),
    text_run(5, 30, "U.S. Zip Code Database"),
    text_run(6, centred_col(25, 56, kTitleCredit), kTitleCredit),
    text_run(22, centred_col(32, 51, kBoxCreditTop), kBoxCreditTop),
    text_run(23, centred_col(32, 51, kBoxCreditBottom), kBoxCreditBottom),
    // Fields: backing out of the menu reaches "leave" through "step".
    marker(23, 51).named("leave"),
    marker(23, 51).named("step"),
    menu_field(23, 51, kMenuSlot).named("menu"),
    menu_item(12, 28, "Find Zip Code within a State").with_highlight(0x0F),
    menu_item(13, 33, "Locate by City Name").with_highlight(0x0F),
    menu_item(14, 33, "Locate by Zip Code").with_highlight(0x0F),
};
constexpr KeyHelp kMenuKeys[] = {
    {"Up/Down", "Move", "Move the highlight (also Left, Right, Tab, Shift+Tab)"},
    {"Enter", "Open", "Open the highlighted item"},
    {"Esc", "Leave", "Leave Talveron: the credits, then any key ends it"},
    {"F1", "Help", "Show these keys"},
    {"Home/End", "", "The first or the last item"},
    {"Ctrl+X", "", "Leave at once (also Ctrl+Esc)"},
};
constexpr ScreenDef kMenuScreen = window(24, 80, 2, 1, 0x07, kMenuItems).with_keys(kMenuKeys);
static_assert(check(kMenuScreen));

constexpr int kLeaveField = field_number(kMenuScreen, "leave");
constexpr int kStepField = field_number(kMenuScreen, "step");
constexpr int kMenuField = field_number(kMenuScreen, "menu");

// The procedures behind the three items; an item whose procedure is not there calls nothing.
using Procedure = void (*)(context::ProgramContext&);
constexpr std::array<Procedure, 3> kItemProcedures = {
    browse::by_state,   // BYSTATE: Find Zip Code within a State
    browse::city_name,  // CITYNAME: Locate by City Name
    browse::zip_code,   // ZIPCODE: Locate by Zip Code
};

}  // namespace

void main_menu(context::ProgramContext& ctx) {
  Screens& screens = ctx.screens;
  std::array<char, 32> chosen;
  OpenScreen menu = screens.open_screen(kMenuScreen, {.texts = {chosen}});
  screens.hide_cursor();
  text::store(chosen, "");

  for (;;) {
    screens.clear_alerts();
    screens.alert(keys::kCtrlEsc);
    screens.alert(keys::kCtrlEnter);
    screens.show_free_memory();
    screens.accept();
    if (screens.keycode() == keys::kCtrlEsc) return;
    if (screens.keycode() == keys::kCtrlEnter) {
      screens.walk_from_completed_field();
      continue;
    }
    switch (screens.field()) {
      case kLeaveField:
        if (screens.keycode() == keys::kEsc) return;
        break;
      case kStepField:
        screens.select_relative(screens.keycode() == keys::kEsc ? -1 : 1);
        break;
      case kMenuField: {
        const int choice = screens.choice();
        if (choice >= 1 && choice <= static_cast<int>(kItemProcedures.size())) {
          if (Procedure procedure = kItemProcedures[static_cast<std::size_t>(choice - 1)]) {
            procedure(ctx);
          }
        }
        break;
      }
    }
  }
}

}  // namespace talveron::app
