#pragma once
// How one cell goes out to the terminal in its look: its attribute as an SGR sequence in the
// colour mode, its glyph in the character set.
//
// Each attribute change sends the whole state (CSI 0;5;94;41m), never SGR 1 for brightness;
// colours are the 16 SGR colours or the exact CGA values in 24-bit form. Without colour
// (NO_COLOR) the attribute only decides between plain, bold and reverse video, and nothing
// blinks. In ASCII only (a locale without UTF-8) each glyph goes out as its ASCII stand-in
// (cp437::to_ascii).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/terminal/terminal_look.h"

namespace talveron::terminal {

// The SGR sequence that makes the terminal draw in `attr`, unless `drawn` says it already does.
// `drawn` is the state the terminal draws with, when known: the attribute, or without colour
// its look; it becomes that of attr.
void append_attr(std::string& out, std::uint8_t attr, ColourMode mode,
                 std::optional<std::uint8_t>& drawn);

// The glyph of a code page 437 byte: its UTF-8 (0x00 as a blank), or its ASCII stand-in. No
// byte reaches the terminal as a control.
void append_glyph(std::string& out, std::uint8_t ch, Charset charset);

}  // namespace talveron::terminal
