#include "data/keyed_file.h"
#include "platform/scripted/scripted_platform.h"
#include "screen/screens.h"
