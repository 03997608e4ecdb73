// A list that reaches into the terminal and the menu (its context is below it).
#include "browse/engine.h"

#include "app/main_menu.h"
#include "context/program_context.h"
#include "platform/terminal/terminal_platform.h"
