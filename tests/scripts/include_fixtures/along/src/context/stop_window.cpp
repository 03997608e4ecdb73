#include "context/stop_window.h"

#include "data/errors.h"
#include "platform/key_codes.h"
#include "screen/screens.h"
