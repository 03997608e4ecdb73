/*
 * Turns values into display text by picture: numbers for a numeric picture are grouped and
 * right-aligned here, and other numbers become plain decimal and take the string route.
 */
#include "screen/picture.h"

#include "screen/text.h"

namespace talveron::screen {
namespace {

std::string right_aligned(std::string_view value, int width) {
  const std::size_t w = static_cast<std::size_t>(width < 0 ? 0 : width);
  // Sign and commas count towards the width: -1,234 in 5 columns gives five asterisks, not a cut
  // number.
  if (value.size() > w) return std::string(w, '*');
  return std::string(w - value.size(), ' ') + std::string(value);
}

std::string grouped(std::int64_t value) {
  const bool negative = value < 0;
  // Work on the magnitude as unsigned so that the lowest value has one too.
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in when a multiple of three digits is left: for 512000 at i = 3, giving
    // 512,000.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

}  // namespace

std::string format(Picture picture, std::string_view value) {
  switch (picture.kind) {
    case PictureKind::kText:
      return text::fit(value, static_cast<std::size_t>(picture.width < 0 ? 0 : picture.width));
    case PictureKind::kNumeric:
      return right_aligned(text::clip(value), picture.width);
    case PictureKind::kNone:
      break;
  }
  return std::string(value);
}

std::string format(Picture picture, std::int64_t value) {
  if (picture.kind == PictureKind::kNumeric) return right_aligned(grouped(value), picture.width);
  return format(picture, std::to_string(value));
}

}  // namespace talveron::screen
