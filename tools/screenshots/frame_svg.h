#pragma once
// A display frame drawn as an SVG picture: 80 x 25 cells, and the key line under them as a 26th
// row when one is given, each cell with its background and its glyph in the CGA colours, the
// glyphs as Unicode text in a monospace font. Blinking text is drawn as it shows in its "on"
// phase.

#include <string>

#include "platform/platform.h"

namespace talveron::screenshots {

// Size of one cell in SVG pixels, the PC's own text cell; the picture is kCols x kRows cells, or
// a row more with the key line.
inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;

// The whole picture. The same frame (and key line) gives the same bytes: the output holds
// nothing but them.
std::string frame_svg(const platform::Frame& frame, const platform::KeyLine* key_line = nullptr);

}  // namespace talveron::screenshots
