#pragma once
// The lists as a user drives them: the real main menu and a list over the files on
// disk, with keys fed as fast as the program takes them and the terminal writer of an 80 x 26
// terminal (the display and its key line) as the display. For each key, the time from taking it to
// taking the next one, which is the time to its finished frame (the program hands the frame to the
// writer before it waits again), the processor time the program's thread spent on it, and the
// bytes the writer sent for it.

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_records.h"

namespace talveron::bench {

struct KeyFigures {
  double median_ns = 0;  // wall time, key to finished frame
  double p99_ns = 0;
  double median_cpu_ns = 0;  // the thread's processor time for the same
  double median_bytes = 0;
};

struct ListFigures {
  KeyFigures down_last_row;  // Down on the last row: the list scrolls one row
  KeyFigures page_down;      // PgDn: a new page
  KeyFigures locate;         // the third letter of a three-letter locate: a search and a page
  // Opening the list: what changed from the menu to the list's window drawn over it.
  double open_bytes = 0;
  // The list's screen drawn whole on a terminal whose contents are unknown: all 80 x 26 cells.
  double repaint_bytes = 0;
};

enum class BenchedList { kCityName, kZipCode };

// Runs the menu and the list over TALVERON.DAT in directory (its key files current, no other
// process holding it), `moves` times each key; a locate types the first three characters of a
// random record's city (or ZIP code).
ListFigures measure_list(BenchedList list, const std::string& directory, const Records& records,
                         int moves);

// Drives the menu through every list over the files in directory (both files there, no other
// process holding them) as a user would for `rounds` rounds: in each, a state's cities, then the
// city-name and ZIP-code lists with pages, rows and locates, and an add, a change and a delete in
// each list, which leave the file as it was. For measuring the program's memory while it
// browses and edits.
void browse_and_edit(const std::string& directory, int rounds);

}  // namespace talveron::bench
