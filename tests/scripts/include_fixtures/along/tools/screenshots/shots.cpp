#include "platform/terminal/pc_colours.h"
#include "tests/app/program_run.h"
#include "tools/screenshots/frame_svg.h"
