// A data file that reaches up into the screen and the platform.
#include "data/record.h"

#include <vector>

#include "../screen/picture.h"
#include "platform/platform.h"
#include "screen/text.h"
// #include "screen/commented_out.h"
