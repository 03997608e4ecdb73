#include "screen/drawing.h"

#include <string>

#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
