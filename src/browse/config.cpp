/*
 * Decides which records belong to a range-limited list.
 */
#include "browse/config.h"

#include "data/declarations.h"
#include "screen/text.h"

namespace talveron::browse {

// Both sides are folded, so either may be lowercase.
bool RangeLimit::holds(std::string_view value) const {
  return text::equal(data::fold_case(value), data::fold_case(held_value()));
}

}  // namespace talveron::browse
