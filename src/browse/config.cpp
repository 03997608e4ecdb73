#include "browse/config.h"

#include <string>

#include "screen/text.h"

namespace talveron::browse {
namespace {

// The text as the keys compare it: a-z folded to A-Z.
std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

bool RangeLimit::holds(std::string_view value) const {
  return text::equal(folded(value), folded(held_value()));
}

}  // namespace talveron::browse
