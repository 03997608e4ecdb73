/*
 * Holds the help as one compile-time string, which needs no set-up at run time and, being inline,
 * is a single object however many sources include it.
 */
#pragma once
// What `talveron-db --help` prints after the usage: a line for each command and each option.
// The manual page, talveron-db(1), says the rest.

#include <string_view>

namespace talveron::dbtool {

// The literals join into one text, so each line needs its own \n; the first one leaves a blank
// line after the usage. Descriptions start after 16 characters, and continued lines are indented
// by as many. Nothing here is computed: the 10 under --verbose, the column names and the defaults
// are plain words, to be changed by hand together with the code that they describe.
inline constexpr std::string_view kHelp =
    "\n"
    "Commands:\n"
    "  init          make DIR ready from the bundled ZIP codes and states\n"
    "  import        make TALVERON.DAT (zips) or STATES.DAT (states) anew from a CSV\n"
    "                file whose header names the columns: city,state,zip or abb,name\n"
    "  export        write the records to standard output as CSV (or JSON lines)\n"
    "  find          print the ZIP codes whose city, state or zip starts with PREFIX\n"
    "  check         verify the key files against the records; say what mends them\n"
    "  rebuild       make every key file anew from the records\n"
    "  repair        put the files together again from the whole copies of each record\n"
    "\n"
    "Options:\n"
    "  -C DIR        the directory of the files (default: the current directory)\n"
    "  --replace     import, init: replace the data files that are there\n"
    "  --strict      import: make every warning an error, so that nothing is imported\n"
    "  --verbose     import: show every warning, not only the first 10 of each kind\n"
    "  --by KEY      export zips: in the order of the key city, state or zip\n"
    "  --format F    export, find: csv (the default) or json, one object per line\n"
    "  --from-data   repair: keep the data file's version of the records\n"
    "  --from-keys   repair: keep the latest whole version that the key files hold\n"
    "  -h, --help    print this help\n"
    "  --version     print the version\n"
    "\n"
    "The manual page talveron-db(1) says more (man talveron-db).\n";

}  // namespace talveron::dbtool
