#pragma once

#include "context/program_context.h"

namespace talveron::app {

// The program: the loading screen, opening both data files, the main menu, and the credits
// screen at the end. Returns when the program ends normally; the stop window's quit keys end
// it at once with platform::ProgramExit.
void program_body(context::ProgramContext& ctx);

}  // namespace talveron::app
