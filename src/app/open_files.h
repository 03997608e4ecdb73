#pragma once
// Opening the two data files at start-up, with the repairs the program can make itself.

#include "context/program_context.h"

namespace talveron::app {

// The exit status of a program that ran out of memory, as talveron-db's failures.
inline constexpr int kStatusOutOfMemory = 1;

// G_OPENFILES: opens TALVERON.DAT, then STATES.DAT, then clears the display. Returns only when
// both files are open.
void g_openfiles(context::ProgramContext& ctx);

// G_OPENFILES2: opens one file. Missing or stale key files are rebuilt with a message on row 25,
// a missing file is created when its declaration permits it, and every failure that cannot be
// repaired keeps the user in the stop window until the program is ended there. Running out of
// memory ends the program with platform::ProgramExit, its farewell saying what it was doing.
void g_openfiles2(context::ProgramContext& ctx, data::KeyedFile& file);

}  // namespace talveron::app
