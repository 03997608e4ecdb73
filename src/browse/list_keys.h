#pragma once
// What the keys of a list do, for its key line and help window: the list's own keys (adding,
// changing, leaving), then the keys every list moves with, which the engine gives them all.

#include <array>
#include <cstddef>
#include <string_view>

#include "screen/key_help.h"

namespace talveron::browse {

inline constexpr std::size_t kMovingKeys = 8;

// The own keys, then the moving keys; `locating` says what typing finds.
template <std::size_t N>
constexpr std::array<screen::KeyHelp, N + kMovingKeys> list_keys(
    const std::array<screen::KeyHelp, N>& own, std::string_view locating) {
  const std::array<screen::KeyHelp, kMovingKeys> moving = {{
      {"Ctrl+Home", "First", "The first page (also Ctrl+PgUp)"},
      {"Ctrl+End", "Last", "The last page (also Ctrl+PgDn)"},
      {"F1", "Help", "Show these keys"},
      {"Up/Down", "", "Move the bar; past the first or last row, scroll"},
      {"PgUp/PgDn", "", "The page before or after"},
      {"Home/End", "", "The bar to the first or last row of the page"},
      {"Typing", "", locating},
      {"Backspace", "", "Take back the last typed character"},
  }};
  std::array<screen::KeyHelp, N + kMovingKeys> all{};
  for (std::size_t i = 0; i < N; ++i) all[i] = own[i];
  for (std::size_t i = 0; i < kMovingKeys; ++i) all[N + i] = moving[i];
  return all;
}

}  // namespace talveron::browse
