#pragma once
// The program's shared state: what every procedure reaches. The two data files with their record
// buffers, the one last error of the file layer, the globals ACTION and FORM_MESSAGE, and the
// screen system. One context is one running program, so tests can run many in one process.
//
// The program's own words, kept in upper case in names and comments across the code:
//   ZIP, STA       the record buffers of TALVERON.DAT (city, state, ZIP code) and of STATES.DAT
//                  (abbreviation, state name): ctx.zip and ctx.sta. A field is written ZIP:CITY
//                  or STA:ABB, a key ZIP:CITYKEY.
//   ACTION         what a caller asks of a list or of the update form (1 add, 2 change, 3
//                  delete, 4 lookup); the callee sets it to 0 when it carried the request out
//                  and leaves it otherwise: ctx.action.
//   FORM_MESSAGE   the update form's message line, kept between uses of the form:
//                  ctx.form_message.
//   MAIN           the main menu (app::main_menu).
//   BYSTATE        "Find Zip Code within a State": a state picked, then its ZIP records by city
//                  (browse::by_state).
//   STATES         the state picker that BYSTATE calls (browse::states_picker).
//   CITYNAME       "Locate by City Name": every ZIP record by city (browse::city_name).
//   ZIPCODE        "Locate by Zip Code": every ZIP record by ZIP code (browse::zip_code).
//   UPD_ZIP        the update form, which adds, changes or deletes one ZIP record
//                  (update::upd_zip).
//   G_OPENFILES    start-up's opening of both data files (app::g_openfiles), each through
//   G_OPENFILES2   G_OPENFILES2 (app::g_openfiles2), which rebuilds missing key files, creates
//                  a missing STATES.DAT and shows what it cannot repair in the stop window. G_
//                  marks a procedure that serves all the others.

#include <array>
#include <cstdint>

#include "data/fs/file_system.h"
#include "data/keyed_file.h"
#include "platform/platform.h"
#include "screen/screens.h"

namespace talveron::context {

// ACTION: what a caller asks of a list or the update form, and what it reports back.
namespace action {
inline constexpr std::int16_t kDone = 0;  // nothing requested, or the request was carried out
inline constexpr std::int16_t kAdd = 1;
inline constexpr std::int16_t kChange = 2;
inline constexpr std::int16_t kDelete = 3;
inline constexpr std::int16_t kLookup = 4;
}  // namespace action

struct ProgramContext {
  ProgramContext(platform::Platform& platform, data::FileSystem& files, data::Options options = {});

  data::LastError last_error;
  data::KeyedFile zip;                  // TALVERON.DAT, record ZIP
  data::KeyedFile sta;                  // STATES.DAT, record STA
  std::int16_t action = action::kDone;  // ACTION
  std::array<char, 30> form_message;    // FORM_MESSAGE, blank at start
  screen::Screens screens;
};

}  // namespace talveron::context
