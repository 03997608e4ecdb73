#pragma once
// The program frame's screens as they must look, written from their layouts: the text of every
// row (UTF-8 glyphs) and the attribute of every cell. Shared by the headless tests and the tests
// in a real terminal.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace talveron::app::testing {

using AttributeMap = std::array<std::array<std::uint8_t, 80>, 25>;  // [row - 1][col - 1]

struct ExpectedScreen {
  std::vector<std::string> rows;  // 25 rows of 80 glyphs
  AttributeMap attributes;
};

// A row written as runs: {"═", 78} is 78 double lines.
std::string runs(std::initializer_list<std::pair<std::string, int>> parts);

// Rectangles of one attribute painted in order over a base.
struct Paint {
  int row, col, rows, cols;
  std::uint8_t attribute;
};
AttributeMap paint(std::uint8_t base, std::initializer_list<Paint> paints);

// The main menu waiting in its menu field, with free_memory (9 characters) at row 1, column 65.
ExpectedScreen main_menu_screen(const std::string& free_memory);

}  // namespace talveron::app::testing
