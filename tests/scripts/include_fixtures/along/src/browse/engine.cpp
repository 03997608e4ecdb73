#include "browse/engine.h"

#include "app/program_context.h"
#include "data/keyed_file.h"
#include "platform/key_codes.h"
#include "screen/screens.h"
#include "update/zip_form.h"
