// The screen may use the platform's interface but no backend, and never the data files.
#include "screen/drawing.h"

#include <platform/scripted/scripted_platform.h>
#include <sys/ioctl.h>

#include "app/program_context.h"
#include "data/keyed_file.h"
#include "local_helper.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "platform/terminal/screen_writer.h"
