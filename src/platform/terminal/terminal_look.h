#pragma once
// What the terminal is asked to show, read from the environment: its colours and its character
// set. The screen writer draws in the look chosen here.

namespace talveron::terminal {

// kNone: no colour at all, for a user who set NO_COLOR.
enum class ColourMode { kSixteen, kTrueColour, kNone };

// The colour mode from the environment: none when NO_COLOR is set and not empty (the common
// convention), else the one the terminal announces in COLORTERM ("truecolor" or "24bit": 24-bit
// colour).
ColourMode colour_mode_from(const char* colorterm, const char* no_color = nullptr);

enum class Charset { kUtf8, kAscii };

// The character set of the locale: the first of LC_ALL, LC_CTYPE and LANG that is set and not
// empty decides, as the C library does; UTF-8 when it names UTF-8 ("utf-8" or "utf8", in any
// case), ASCII otherwise (also when none is set: the C locale).
Charset charset_from_locale(const char* lc_all, const char* lc_ctype, const char* lang);

}  // namespace talveron::terminal
