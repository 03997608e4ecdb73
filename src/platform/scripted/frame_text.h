#pragma once
// Frames as text for tests: rows shown as UTF-8 (code page 437 glyphs, so they look like the
// layout pictures: "╔════"), and an attribute map, for reading a frame and for failure messages.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace talveron::scripted {

// A UTF-8 text as code page 437 bytes (for expected rows). Characters the code page cannot show
// become '?'.
std::string to_cp437(std::string_view utf8);

// `count` cells of a row from column `col`, as UTF-8; cell character 0 shows as a blank.
std::string row_text(const platform::Frame& frame, int row, int col = 1, int count = 80);

// The 25 rows, each followed by a newline.
std::string frame_text(const platform::Frame& frame);

// One letter per distinct attribute, in order of first appearance, 25 rows of 80 letters, and
// a legend ("a=07 b=1E ...").
std::string attribute_map(const platform::Frame& frame);

// Text, attribute map and cursor together, for failure messages.
std::string describe(const platform::Frame& frame, const platform::Cursor& cursor);

}  // namespace talveron::scripted
