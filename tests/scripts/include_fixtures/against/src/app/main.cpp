// The program may include every folder, backends too.
#include "data/keyed_file.h"
#include "platform/terminal/terminal_platform.h"
#include "screen/screens.h"
#include "tests/app/program_run.h"
