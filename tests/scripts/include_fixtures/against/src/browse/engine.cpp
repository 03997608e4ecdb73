// A list that reaches into the terminal and the menu.
#include "browse/engine.h"

#include "app/main_menu.h"
#include "app/program_context.h"
#include "platform/terminal/terminal_platform.h"
