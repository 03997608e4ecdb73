#pragma once
// A list row of the city-name and ZIP-code lists as the terminal shows it: the 31 cells from
// display column 26, for the tests that run the program in a terminal.

#include <initializer_list>
#include <string>
#include <string_view>

#include "screen_grid.h"

namespace talveron::app::testing {

// Texts joined (by appending: g++ 12 warns falsely on chains of + in release builds).
inline std::string join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out.append(part);
  return out;
}

// UTF-8 text padded with blanks to a number of cells (one cell per character).
inline std::string pad(std::string_view utf8, std::size_t cells) {
  std::string out(utf8);
  for (std::size_t n = e2e::utf8_glyphs(utf8).size(); n < cells; ++n) out += ' ';
  return out;
}

inline std::string city_list_row(std::string_view city, std::string_view state,
                                 std::string_view zip) {
  return join({" ", pad(city, 20), " ", state, " ", zip, " "});
}
inline std::string zip_list_row(std::string_view city, std::string_view state,
                                std::string_view zip) {
  return join({zip, "  ", pad(city, 20), " ", state, " "});
}

}  // namespace talveron::app::testing
