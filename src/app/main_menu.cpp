#include "app/main_menu.h"

#include <array>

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
constexpr std::string_view kBoxCreditBottom = "npm zipcodes 8.0.0";

constexpr int kMenuSlot = 0;

// 24 x 80 at display row 2: row 1 of the display stays free for the free-memory figure. Every
// text takes the colour already in its cells.
constexpr ScreenItem kMenuItems[] = {
    // Colour areas.
    /*  0 */ colour_area(3, 24, 5, 34, 0x1F),  // title box
    /*  1 */ colour_area(11, 26, 5, 32, 0x1E),  // menu box
    /*  2 */ colour_area(1, 2, 1, 78, 0x0E),
    /*  3 */ colour_area(1, 80, 23, 1, 0x0E),
    /*  4 */ colour_area(24, 2, 1, 79, 0x0E),
    /*  5 */ colour_area(1, 1, 24, 1, 0x0E),
    /*  6 */ colour_area(23, 33, 1, 19, 0x0A),
    /*  7 */ colour_area(22, 37, 1, 10, 0x0B),
    /*  8 */ colour_area(22, 52, 2, 1, 0x0E),
    /*  9 */ colour_area(21, 32, 1, 21, 0x0E),
    /* 10 */ colour_area(21, 31, 4, 1, 0x0E),
    // The frame, with the small box at the bottom centre joining it.
    /* 11 */ text_run(1, 1, chars(0xC9, rep(78, 0xCD), 0xBB)),
    /* 12 */ repeat_group(19, 1),
    /* 13 */ text_run(2, 1, chars(0xBA, rep(78, kTransparent), 0xBA)).in(12),
    /* 14 */ text_run(21, 1, chars(0xBA, rep(29, kTransparent), 0xC9, rep(20, 0xCD), 0xBB,
                                   rep(27, kTransparent), 0xBA)),
    /* 15 */ repeat_group(2, 1),
    /* 16 */ text_run(22, 1, chars(0xBA, rep(29, kTransparent), 0xBA, rep(20, kTransparent),
                                   0xBA, rep(27, kTransparent), 0xBA)).in(15),
    /* 17 */ text_run(24, 1, chars(0xC8, rep(29, 0xCD), 0xCA, rep(20, 0xCD), 0xCA,
                                   rep(27, 0xCD), 0xBC)),
    // The shaded background with the boxes' shadows.
    /* 18 */ repeat_group(3, 8),
    /* 19 */ text_run(2, 2, chars(rep(78, 0xB2))).in(18),  // rows 2, 10, 18
    /* 20 */ text_run(3, 2, chars(rep(22, 0xB2), rep(34, kTransparent), rep(22, 0xB2))),
    /* 21 */ repeat_group(4, 1),
    /* 22 */ text_run(4, 2, chars(rep(22, 0xB2), rep(34, kTransparent), 0xB0, rep(21, 0xB2)))
                 .in(21),
    /* 23 */ text_run(8, 2, chars(rep(23, 0xB2), rep(34, 0xB0), rep(21, 0xB2))),
    /* 24 */ repeat_group(2, 8),
    /* 25 */ text_run(9, 2, chars(rep(78, 0xB2))).in(24),  // rows 9 and 17
    /* 26 */ text_run(11, 2, chars(rep(24, 0xB2), rep(32, kTransparent), rep(22, 0xB2))),
    /* 27 */ repeat_group(4, 1),
    /* 28 */ text_run(12, 2, chars(rep(24, 0xB2), rep(32, kTransparent), 0xB0, rep(21, 0xB2)))
                 .in(27),
    /* 29 */ text_run(16, 2, chars(rep(25, 0xB2), rep(32, 0xB0), rep(21, 0xB2))),
    /* 30 */ repeat_group(2, 1),
    /* 31 */ text_run(19, 2, chars(rep(78, 0xB2))).in(30),  // rows 19 and 20
    /* 32 */ repeat_group(3, 1),
    /* 33 */ text_run(21, 2, chars(rep(29, 0xB2), rep(22, kTransparent), rep(27, 0xB2))).in(32),
    // The title box.
    /* 34 */ text_run(3, 24, chars(0xC9, rep(32, 0xCD), 0xBB)),
    /* 35 */ repeat_group(3, 1),
    /* 36 */ text_run(4, 24, chars(0xBA, rep(32, kTransparent), 0xBA)).in(35),
    /* 37 */ text_run(7, 24, chars(0xC8, rep(32, 0xCD), 0xBC)),
    // The menu box.
    /* 38 */ text_run(11, 26, chars(0xC9, rep(30, 0xCD), 0xBB)),
    /* 39 */ repeat_group(3, 1),
    /* 40 */ text_run(12, 26, chars(0xBA, rep(30, kTransparent), 0xBA)).in(39),
    /* 41 */ text_run(15, 26, chars(0xC8, rep(30, 0xCD), 0xBC)),
    // Title and credit lines.
    /* 42 */ text_run(4, centred_col(25, 56, kTitle), kTitle),
    /* 43 */ text_run(5, 30, "U.S. Zip Code Database"),
    /* 44 */ text_run(6, centred_col(25, 56, kTitleCredit), kTitleCredit),
    /* 45 */ text_run(22, centred_col(32, 51, kBoxCreditTop), kBoxCreditTop),
    /* 46 */ text_run(23, centred_col(32, 51, kBoxCreditBottom), kBoxCreditBottom),
    // Fields.
    /* 47 */ marker(23, 51),  // field 1: reached when the user backs out of the menu
    /* 48 */ marker(23, 51),  // field 2: the step between field 1 and the menu
    /* 49 */ menu_field(23, 51, kMenuSlot),  // field 3
    /* 50 */ menu_item(12, 28, "Find Zip Code within a State").with_highlight(0x0F),
    /* 51 */ menu_item(13, 33, "Locate by City Name").with_highlight(0x0F),
    /* 52 */ menu_item(14, 33, "Locate by Zip Code").with_highlight(0x0F),
};
constexpr ScreenDef kMenuScreen = window(24, 80, 2, 1, 0x07, kMenuItems);
static_assert(check(kMenuScreen));

constexpr int kLeaveField = 1;
constexpr int kStepField = 2;
constexpr int kMenuField = 3;

// The procedures behind the three items; an item whose procedure is not there calls nothing.
using Procedure = void (*)(ProgramContext&);
constexpr std::array<Procedure, 3> kItemProcedures = {
    nullptr,  // BYSTATE: Find Zip Code within a State
    nullptr,  // CITYNAME: Locate by City Name
    nullptr,  // ZIPCODE: Locate by Zip Code
};

}  // namespace

void main_menu(ProgramContext& ctx) {
  Screens& s = ctx.screens;
  std::array<char, 32> chosen;
  OpenScreen menu = s.open_screen(kMenuScreen, {.texts = {chosen}});
  s.hide_cursor();
  text::store(chosen, "");

  for (;;) {
    s.clear_alerts();
    s.alert(keys::kCtrlEsc);
    s.alert(keys::kCtrlEnter);
    s.show_free_memory();
    s.accept();
    if (s.keycode() == keys::kCtrlEsc) return;
    if (s.keycode() == keys::kCtrlEnter) {
      s.update_fields();
      s.select_relative(0);
      s.select_all();
      continue;
    }
    switch (s.field()) {
      case kLeaveField:
        if (s.keycode() == keys::kEsc) return;
        break;
      case kStepField:
        s.select_relative(s.keycode() == keys::kEsc ? -1 : 1);
        break;
      case kMenuField:
        if (s.choice() >= 1 && s.choice() <= static_cast<int>(kItemProcedures.size())) {
          if (Procedure procedure = kItemProcedures[static_cast<std::size_t>(s.choice() - 1)]) {
            procedure(ctx);
          }
        }
        break;
    }
  }
}

}  // namespace talveron::app
