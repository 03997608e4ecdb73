#include "update/zip_form.h"

#include <string>
#include <string_view>

#include "context/program_context.h"
#include "context/stop_window.h"
#include "platform/key_codes.h"
#include "screen/text.h"

namespace talveron::update {
namespace {

using namespace screen;

constexpr int kCitySlot = 0;
constexpr int kStateSlot = 1;
constexpr int kZipSlot = 2;

// 8 x 36, bright white on black, placed next to the list row the user was on.
//
//   ╔══════════════════════════════════╗
//   ║                                  ║
//   ║    ..... message line ......     ║
//   ║  City    : ....................  ║
//   ║  State   : ..                    ║
//   ║  Zipcode : .....                 ║
//   ║                                  ║
//   ╚══════════════════════════════════╝
constexpr ScreenItem kFormItems[] = {
    double_frame(1, 1, 8, 36),
    display_field(3, 4, 30).named("message"),
    text_run(4, 4, "City    :"),
    text_run(5, 4, "State   :"),
    text_run(6, 4, "Zipcode :"),
    marker(3, 34).named("opening"),
    entry_field(4, 13, text_picture(20), kCitySlot).left_justified().named("city"),
    entry_field(5, 13, text_picture(2), kStateSlot).left_justified().named("state"),
    entry_field(6, 13, text_picture(5), kZipSlot).left_justified().named("zip"),
    marker(6, 18).named("closing"),
    pause_field(6, 18).named("confirm"),
};
constexpr KeyHelp kFormKeys[] = {
    {"Enter", "Next", "The next field (also Down); after the ZIP code, write"},
    {"Up", "Back", "The field before, this field's changes undone"},
    {"Ctrl+S", "Save", "Write the record now (also Ctrl+Enter)"},
    {"Esc", "Cancel", "Undo this field's changes, or go back; in City, leave"},
    {"Ctrl+X", "", "Leave without writing (also Ctrl+Esc)"},
    {"Ins", "", "Switch between overwriting and inserting"},
    {"Left/Right", "", "Move in the field (also Home, End, Tab, Shift+Tab)"},
    {"Backspace", "", "Delete the character before the cursor"},
    {"Del", "", "Delete the character under the cursor"},
};
// A delete shows the record and waits in the last field for Enter.
constexpr KeyHelp kDeleteKeys[] = {
    {"Enter", "Delete", "Delete the record"},
    {"Esc", "Keep", "Keep the record and close the form (also Ctrl+X)"},
};
constexpr ScreenDef kForm = floating_window(8, 36, 0x0F, kFormItems).with_keys(kFormKeys);
static_assert(check(kForm));

constexpr ItemId kMessageLine = text_field(kForm, "message");
constexpr int kOpening = field_number(kForm, "opening");
constexpr int kClosing = field_number(kForm, "closing");
constexpr int kConfirm = field_number(kForm, "confirm");

// The message of each request, and the words naming a failed write of it.
struct Request {
  std::string_view message;
  std::string_view failure;
};

const Request* request_of(std::int16_t action) {
  static constexpr Request kAdd{"Record will be Added", "Adding to TALVERON"};
  static constexpr Request kChange{"Record will be Changed", "Changing TALVERON"};
  static constexpr Request kDelete{"Press Enter to Delete", "Deleting from TALVERON"};
  switch (action) {
    case context::action::kAdd:
      return &kAdd;
    case context::action::kChange:
      return &kChange;
    case context::action::kDelete:
      return &kDelete;
    default:
      return nullptr;
  }
}

// What the stop window says when the slot of a failed write could not be put back yet: the
// error and what to do, within the window's width. The file goes on as it was before the
// write, and the next write (or the end of the program) puts the slot back first.
std::string not_put_back(const data::LastError& error) {
  const std::string_view advice = error.code() == data::error::kDiskFull
                                      ? "make room, then try again"
                                      : "fix it, then try again";
  return text::concat({error.text(), ": ", advice});
}

constexpr std::string_view kNotPutBackHint =
    "the next start rebuilds the key files of TALVERON.DAT from its records; `talveron-db "
    "check` shows whether the failed write left a record damaged";

// The one write of the form: ADD, PUT or DELETE by ACTION. A failure goes to the stop window,
// which ends the program on Esc; on Enter the file is put back as it was before the write
// where the disk did not allow that at once (a second stop window says so when it still does
// not), and the form ends as after a write: the list then shows the file as it is.
void write_record(context::ProgramContext& ctx) {
  switch (ctx.action) {
    case context::action::kAdd:
      ctx.zip.add();
      break;
    case context::action::kChange:
      ctx.zip.put();
      break;
    case context::action::kDelete:
      ctx.zip.delete_record();
      break;
    default:
      break;
  }
  if (ctx.last_error.failed()) {
    const Request* request = request_of(ctx.action);
    context::stop(ctx,
                  text::concat({"Error: ", ctx.last_error.text(), " ",
                                request != nullptr ? request->failure : ""}),
                  ctx.last_error.detail());
    ctx.zip.restore();
    if (ctx.last_error.failed()) {
      context::stop(ctx, not_put_back(ctx.last_error), ctx.last_error.detail(), kNotPutBackHint);
    }
  }
  ctx.action = context::action::kDone;
}

}  // namespace

void upd_zip(context::ProgramContext& ctx) {
  Screens& screens = ctx.screens;
  std::span<char> message = ctx.form_message;
  OpenScreen form =
      screens.open_screen(kForm, {.texts = {ctx.zip.field_variable(data::zip::kCity),
                                            ctx.zip.field_variable(data::zip::kState),
                                            ctx.zip.field_variable(data::zip::kZip)}});
  if (ctx.action == context::action::kDelete) screens.set_keys(kDeleteKeys);
  screens.hide_cursor();
  screens.display_fields();

  for (;;) {
    text::store(message, text::center(text::view(message), static_cast<int>(message.size())));
    // While a Ctrl+Enter walk passes the fields, the message line is left as it is.
    const bool walking_on =
        screens.field() > 1 && screens.keycode() == 0 && screens.selected() > screens.field();
    if (!walking_on) screens.write(kMessageLine, text::view(message));
    screens.clear_alerts();
    screens.alert(keys::kCtrlEnter);
    screens.alert(keys::kCtrlEsc);
    screens.show_free_memory();
    screens.accept();

    const int key = screens.keycode();
    if (key == keys::kCtrlEsc) return;
    if (const Request* request = request_of(ctx.action)) text::store(message, request->message);
    if (key == keys::kCtrlEnter) {
      screens.walk_from_completed_field();
      continue;
    }
    switch (screens.field()) {
      case kOpening:
        if (key == keys::kEsc) return;
        if (ctx.action == context::action::kDelete) screens.select_field(kConfirm);
        break;
      case kClosing:
        write_record(ctx);
        return;
      case kConfirm:
        if (key == keys::kEnter) {
          screens.select_field(kClosing);
        } else {
          screens.beep();
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace talveron::update
