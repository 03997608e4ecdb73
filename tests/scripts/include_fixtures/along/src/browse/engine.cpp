#include "browse/engine.h"

#include "context/program_context.h"
#include "data/keyed_file.h"
#include "platform/key_codes.h"
#include "screen/screens.h"
#include "update/zip_form.h"
