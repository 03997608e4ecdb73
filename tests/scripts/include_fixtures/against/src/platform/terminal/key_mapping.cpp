// A backend that takes its key codes from the screen.
#include "platform/terminal/key_mapping.h"

#include "platform/cp437.h"
#  include "screen/key_codes.h"
