#pragma once
// Pictures: how a value is shown on the display and edited in an entry field.
//   text N     the value left-aligned, cut to N characters or padded with blanks to N.
//   numeric N  a whole number, digits grouped in threes with commas, right-aligned in N columns
//              ("  512,000" for N = 9); a number that does not fit shows as N asterisks.
//   none       an entry field without picture is a marker field.

#include <cstdint>
#include <string>
#include <string_view>

namespace talveron::screen {

enum class PictureKind : std::uint8_t { kNone, kText, kNumeric };

struct Picture {
  PictureKind kind = PictureKind::kNone;
  int width = 0;
};

constexpr Picture text_picture(int width) { return Picture{PictureKind::kText, width}; }
constexpr Picture numeric_picture(int width) { return Picture{PictureKind::kNumeric, width}; }

// The picture of the free-memory figure.
inline constexpr Picture kNumeric9 = numeric_picture(9);

// The text a picture makes of a value. A numeric picture right-aligns a text value; a text
// picture shows a number in plain decimal.
std::string format(Picture picture, std::string_view value);
std::string format(Picture picture, std::int64_t value);

}  // namespace talveron::screen
