#include "app/open_files.h"

#include <string>

#include "app/stop_window.h"
#include "screen/text.h"

namespace talveron::app {
namespace {

// Shows the stop window with the message for as long as the user chooses to continue: the only
// way on is to end the program there.
[[noreturn]] void stop_for_good(ProgramContext& ctx, const std::string& message) {
  for (;;) stop(ctx, message);
}

std::string failure(std::string_view what, std::string_view name, std::string_view error) {
  return text::concat({what, " ", name, " - Error: ", error});
}

}  // namespace

void g_openfiles(ProgramContext& ctx) {
  g_openfiles2(ctx, ctx.zip);
  g_openfiles2(ctx, ctx.sta);
  ctx.screens.blank();
}

void g_openfiles2(ProgramContext& ctx, data::KeyedFile& file) {
  screen::Screens& s = ctx.screens;
  const std::string name = text::clip(text::fit(file.declared_name(), 64));

  file.open();
  if (text::equal(ctx.last_error.text(), "")) return;

  const data::ErrorCode code = ctx.last_error.code();
  if (code == data::error::kKeyFileMustBeRebuilt) {
    s.set_hue(0, 7);
    s.show(25, 1, text::center(text::concat({"REBUILDING KEY FILES FOR ", name}), 80));
    s.flush();  // seen while a large file is rebuilt
    file.build();
    if (!text::equal(ctx.last_error.text(), "")) {
      stop_for_good(ctx, failure("Cannot Build", name, ctx.last_error.text()));
    }
    s.set_hue(7, 0);
    s.blank(25, 1, 1, 80);
  } else if (code == data::error::kFileNotFound) {
    file.create();
    if (!text::equal(ctx.last_error.text(), "")) {
      stop_for_good(ctx, failure("Cannot Create", name, ctx.last_error.text()));
    }
  } else {
    stop_for_good(ctx, failure("Cannot Open", name, ctx.last_error.text()));
  }
}

}  // namespace talveron::app
