#include "context/stop_window.h"

#include <string>

#include "context/version.h"
#include "platform/key_codes.h"
#include "screen/text.h"

namespace talveron::context {
namespace {

using namespace screen;

constexpr std::string_view kTitle = "Program Stop  Talveron 0.1";
static_assert(kTitle.substr(14) == kVersionText);
constexpr std::string_view kPrompt = "Press Esc to quit program, Enter to continue";
constexpr int kMessageWidth = 46;  // display columns 18 to 63

// 50 x 7 at display row 10, column 16: rows 10 to 16, columns 16 to 65.
constexpr ScreenItem kStopItems[] = {
    double_frame(1, 1, 7, 50),
    text_run(3, 1, chars(0xC7, rep(48, 0xC4), 0xB6)),  // under the title
    colour_area(2, 2, 1, 48, 0x4E),
    text_run(2, 2 + (48 - static_cast<int>(kTitle.size()) + 1) / 2, kTitle),
    display_field(4, 3, kMessageWidth).named("message"),
    text_run(6, 3 + (kMessageWidth + 1 - static_cast<int>(kPrompt.size())) / 2, kPrompt),
};
// Enter goes on where the program can go on (after a failed write); at start-up it only shows
// the window again, and the key line offers Esc alone, or says what to do instead.
constexpr KeyHelp kContinueKeys[] = {
    {"Enter", "Continue", "Go on with Talveron (also Ctrl+S)"},
    {"Esc", "End Talveron", "End Talveron; the terminal then says why (also Ctrl+X, Ctrl+Q)"},
};
constexpr KeyHelp kEndKeys[] = {
    {"Esc", "End Talveron", "End Talveron; the terminal then says why (also Ctrl+X, Ctrl+Q)"},
    {"Enter", "", "Show this window again"},
};
constexpr ScreenDef kStopWindow = window(7, 50, 10, 16, 0x4F, kStopItems).with_keys(kContinueKeys);
static_assert(check(kStopWindow));
constexpr ItemId kMessage = text_field(kStopWindow, "message");

}  // namespace

void stop(ProgramContext& ctx, std::string_view message, std::string_view detail,
          std::string_view hint, const StopChoices& choices) {
  Screens& screens = ctx.screens;
  const int saved_keycode = screens.keycode();
  const std::string quoted = text::fit(text::concat({"'", message, "'"}), kMessageWidth);
  {
    OpenScreen stop_window = screens.open_screen(kStopWindow);
    if (!choices.enter_continues) screens.set_keys(kEndKeys);
    screens.set_key_note(choices.advice);
    screens.hide_cursor();
    screens.write(kMessage, text::center(quoted, kMessageWidth));
    for (;;) {
      screens.ask();
      const int key = screens.keycode();
      if (key == keys::kEsc || key == keys::kCtrlEsc || key == keys::kCtrlQ) {
        std::string farewell = "talveron: " + std::string(message) + "\n";
        for (std::string_view more : {detail, hint}) {
          if (!more.empty()) farewell += "talveron: " + std::string(more) + "\n";
        }
        throw platform::ProgramExit{0, 0, farewell};
      }
      if (key == keys::kEnter || key == keys::kCtrlEnter) break;
      screens.beep();
    }
  }
  screens.set_keycode(saved_keycode);
}

}  // namespace talveron::context
