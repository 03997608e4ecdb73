#include "context/version.h"
#include "data/keyed_file.h"
#include "platform/cp437.h"
#include "tools/talveron-db/import.h"
