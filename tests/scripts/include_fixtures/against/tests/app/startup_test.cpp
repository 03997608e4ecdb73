// Tests reach everything, but by paths that say where they lead.
#include "../../src/app/open_files.h"
#include "platform/terminal/terminal_platform.h"
