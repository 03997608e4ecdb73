#include "platform/key_codes.h"
#include "platform/platform.h"
#include "platform/scripted/scripted_platform.h"
