#include "browse/config.h"

#include "screen/text.h"

namespace talveron::browse {

bool RangeLimit::holds(std::string_view value) const {
  return text::equal(value, held_value());
}

}  // namespace talveron::browse
