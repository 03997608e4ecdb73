#pragma once
// Frames as text for tests: rows shown as UTF-8 (code page 437 glyphs, so expected rows look like
// the layout pictures: "╔════"), an attribute map, and comparisons that report the first cells
// that differ. Every diff_ function returns the empty string when everything matches, so a test
// reads EXPECT_EQ(diff_text(frame, 1, 1, "╔═══"), "").

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The cells from (row, col) against the expected characters (UTF-8), and when given, each
// against the attribute.
std::string diff_text(const platform::Frame& frame, int row, int col, std::string_view expected);
std::string diff_text(const platform::Frame& frame, int row, int col, std::string_view expected,
                      std::uint8_t attribute);

// Consecutive rows from (row, col) against the expected texts.
std::string diff_rows(const platform::Frame& frame, int row, int col,
                      const std::vector<std::string>& expected);

// `count` cells from (row, col) against one attribute.
std::string diff_attrs(const platform::Frame& frame, int row, int col, int count,
                       std::uint8_t attribute);

// Two whole frames.
std::string diff_frames(const platform::Frame& expected, const platform::Frame& actual);

}  // namespace talveron::scripted
