#pragma once
// The random keys of the monkey runs: key codes weighted towards the keys the program uses,
// the gaps between them, and names for the report.

#include <cstdint>
#include <random>
#include <string>

namespace talveron::app::testing {

// A key code: mostly arrows, page keys, Home/End, Enter, Esc, Ins, Del, Ctrl+Enter,
// Backspace and typed letters and digits; now and then Shift+Space, Tab, Ctrl+Esc; rarely a
// key the program has no use for (function keys, Alt and Ctrl with letters, keypad keys, other
// characters of code page 437).
int random_key(std::mt19937_64& random);

// Milliseconds before a key: mostly within the lists' half-second pause (so that it cancels
// the key before it), often after it, and now and then a long idle time, so that a run spans
// days on the manual clock and passes midnight.
std::int64_t random_gap(std::mt19937_64& random);

// Esc and Ctrl+Esc, the keys that end the program from the menu.
bool leaves_menu(int key);

// "Enter", "Ctrl+PgDn", "'a'", "F5", ... for the report.
std::string key_name(int key);

}  // namespace talveron::app::testing
