#include "app/open_files.h"
#include "platform/terminal/terminal_platform.h"
#include "tests/app/program_run.h"
#include "tools/talveron-db/csv.h"
