#pragma once
// Drawing into a frame for the screen writer's tests: a text, and a window of one colour in a
// double frame, as the program's screens draw them.

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace talveron::terminal::frame_drawing {

// The text from (row, col) on, cut at the frame's right edge.
inline void text(platform::Frame& f, int row, int col, std::string_view s, std::uint8_t attr) {
  for (std::size_t k = 0; k < s.size() && col + static_cast<int>(k) <= platform::kCols; ++k)
    f.at(row, col + static_cast<int>(k)) = {static_cast<std::uint8_t>(s[k]), attr};
}

inline void box(platform::Frame& f, int top, int left, int rows, int cols, std::uint8_t attr) {
  const int bottom = top + rows - 1;
  const int right = left + cols - 1;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) f.at(r, c) = {' ', attr};
  for (int c = left + 1; c < right; ++c) f.at(top, c) = f.at(bottom, c) = {0xCD, attr};
  for (int r = top + 1; r < bottom; ++r) f.at(r, left) = f.at(r, right) = {0xBA, attr};
  f.at(top, left) = {0xC9, attr};
  f.at(top, right) = {0xBB, attr};
  f.at(bottom, left) = {0xC8, attr};
  f.at(bottom, right) = {0xBC, attr};
}

}  // namespace talveron::terminal::frame_drawing
