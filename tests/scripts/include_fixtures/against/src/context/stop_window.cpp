// The stop window is below the lists and the menu.
#include "context/stop_window.h"

#include "browse/engine.h"
#include "data/errors.h"
