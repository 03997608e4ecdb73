#include "app/program_body.h"

#include "app/credits.h"
#include "app/main_menu.h"
#include "app/open_files.h"

namespace talveron::app {
namespace {

using namespace screen;

// Full screen in light grey on black; the body's forced colour turns the blinking yellow of
// the area into light grey as well.
constexpr ScreenItem kLoadingItems[] = {
    colour_area(12, 36, 1, 11, 0x8E),
    text_run(12, 36, "Loading...."),
};
constexpr ScreenDef kLoadingScreen = full_screen(0x07, kLoadingItems);
static_assert(check(kLoadingScreen));

}  // namespace

void program_body(context::ProgramContext& ctx) {
  Screens& screens = ctx.screens;
  screens.set_hue(7, 0);
  screens.blank();
  OpenScreen loading = screens.open_screen(kLoadingScreen);
  screens.flush();  // seen while the files open
  g_openfiles(ctx);
  screens.clear_hue();
  screens.blank();
  main_menu(ctx);
  show_credits(ctx);
}

}  // namespace talveron::app
