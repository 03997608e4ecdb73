#include "app/main_menu.h"
#include "bench/bench_records.h"
#include "platform/terminal/screen_writer.h"
#include "tools/talveron-db/import.h"
