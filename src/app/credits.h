#pragma once

#include "context/program_context.h"

namespace talveron::app {

// The credits screen at the end of the program: shown, a short fixed pause, then one key.
void show_credits(context::ProgramContext& ctx);

}  // namespace talveron::app
