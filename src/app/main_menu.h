#pragma once

#include "context/program_context.h"

namespace talveron::app {

// MAIN: the main menu. Offers the three ways of finding a ZIP code and calls the chosen one;
// returns when the user leaves the menu (Esc, or Ctrl+Esc at once).
void main_menu(context::ProgramContext& ctx);

}  // namespace talveron::app
