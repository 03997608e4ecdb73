#pragma once
// The program's shared state: what every procedure reaches. The two data files with their record
// buffers, the one last error of the file layer, the globals ACTION and FORM_MESSAGE, and the
// screen system. One context is one running program, so tests can run many in one process.

#include <array>
#include <cstdint>

#include "data/file_system.h"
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
  ProgramContext(platform::Platform& platform, data::FileSystem& files,
                 data::Options options = {});

  data::LastError last_error;
  data::KeyedFile zip;  // TALVERON.DAT, record ZIP
  data::KeyedFile sta;  // STATES.DAT, record STA
  std::int16_t action = action::kDone;  // ACTION
  std::array<char, 30> form_message;    // FORM_MESSAGE, blank at start
  screen::Screens screens;
};

}  // namespace talveron::context
