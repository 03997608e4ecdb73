// The tool works on the files alone, never on the program's screens.
#include "context/version.h"
#include "data/keyed_file.h"
#include "screen/screens.h"
#include "tools/talveron-db/import.h"
