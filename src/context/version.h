#pragma once

#include <string_view>

namespace talveron::context {

// Shown in the stop window's title and on the credits screen.
inline constexpr std::string_view kVersionText = "Talveron 0.1";

}  // namespace talveron::context
