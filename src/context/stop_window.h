#pragma once
// The stop window: the one place where failures the program cannot repair are shown.

#include <string_view>

#include "context/program_context.h"

namespace talveron::context {

// What the stop window's key line offers besides ending the program.
struct StopChoices {
  // Whether Enter goes on with the program; where it cannot (at start-up), Enter only shows the
  // window again, and the key line offers Esc alone.
  bool enter_continues = true;
  // What the key line says in place of the keys, for what the window cannot say: what to do
  // instead ("No TALVERON.DAT here: Esc, then run talveron-db init"). Empty: the keys.
  std::string_view advice = {};
};

// Shows the message (quoted, cut to 46 characters) and waits. Esc, Ctrl+Esc or Ctrl+Q end the
// program at once with status 0 (platform::ProgramExit), and once the terminal is back the
// whole message goes to stderr, uncut, followed by the detail (which file, which operation,
// what the system said) and the hint (what to do about it), each when there is one. Enter or
// Ctrl+Enter return, with the key code that was in effect before the window opened put back.
void stop(ProgramContext& ctx, std::string_view message, std::string_view detail = {},
          std::string_view hint = {}, const StopChoices& choices = {});

}  // namespace talveron::context
