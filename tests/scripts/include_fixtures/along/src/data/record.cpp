#include "data/record.h"

#include <vector>

#include "record_layout.h"
