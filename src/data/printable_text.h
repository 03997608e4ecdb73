#pragma once
// Text from a file or a command line as a message shows it. A message goes to a terminal, and a
// control character there is a command: ESC ] 0 ; ... BEL retitles the window, ESC [ 2 J clears
// the screen, U+009B starts a sequence as ESC [ does. So every value a message quotes is shown
// with its control characters escaped, and nothing it holds can do more than be read.

#include <string>
#include <string_view>

namespace talveron::data {

// The text with every control character written out: ESC as \e, TAB, LF and CR as \t, \n and
// \r, the other C0 controls and DEL as \x07 and the like, the C1 controls (U+0080 to U+009F) as
// \u009b and the like, a byte that is not part of a UTF-8 character as \xff and the like, and a
// backslash as \\ so that an escape cannot be mistaken for text. Every other character stays.
std::string printable(std::string_view text);

}  // namespace talveron::data
