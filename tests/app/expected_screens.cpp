#include "tests/app/expected_screens.h"

namespace talveron::app::testing {

std::string runs(std::initializer_list<std::pair<std::string, int>> parts) {
  std::string row;
  for (const auto& [glyph, count] : parts) {
    for (int i = 0; i < count; ++i) row += glyph;
  }
  return row;
}

AttributeMap paint(std::uint8_t base, std::initializer_list<Paint> paints) {
  AttributeMap map;
  for (auto& row : map) row.fill(base);
  for (const Paint& p : paints) {
    for (int r = p.row; r < p.row + p.rows; ++r) {
      for (int c = p.col; c < p.col + p.cols; ++c) map[r - 1][c - 1] = p.attribute;
    }
  }
  return map;
}

ExpectedScreen main_menu_screen(const std::string& free_memory) {
  const std::string side = runs({{"║", 1}, {"▓", 78}, {"║", 1}});
  std::vector<std::string> rows = {
      runs({{" ", 64}}) + free_memory + runs({{" ", 7}}),
      runs({{"╔", 1}, {"═", 78}, {"╗", 1}}),
      side,
      runs({{"║", 1}, {"▓", 22}, {"╔", 1}, {"═", 32}, {"╗", 1}, {"▓", 22}, {"║", 1}}),
      runs({{"║", 1}, {"▓", 22}, {"║", 1}, {" ", 12}}) + "Talveron" +
          runs({{" ", 12}, {"║", 1}, {"░", 1}, {"▓", 21}, {"║", 1}}),
      runs({{"║", 1}, {"▓", 22}, {"║", 1}, {" ", 5}}) + "U.S. Zip Code Database" +
          runs({{" ", 5}, {"║", 1}, {"░", 1}, {"▓", 21}, {"║", 1}}),
      runs({{"║", 1}, {"▓", 22}, {"║", 1}, {" ", 11}}) + "Version 0.1" +
          runs({{" ", 10}, {"║", 1}, {"░", 1}, {"▓", 21}, {"║", 1}}),
      runs({{"║", 1}, {"▓", 22}, {"╚", 1}, {"═", 32}, {"╝", 1}, {"░", 1}, {"▓", 21}, {"║", 1}}),
      runs({{"║", 1}, {"▓", 23}, {"░", 34}, {"▓", 21}, {"║", 1}}),
      side,
      side,
      runs({{"║", 1}, {"▓", 24}, {"╔", 1}, {"═", 30}, {"╗", 1}, {"▓", 22}, {"║", 1}}),
      runs({{"║", 1}, {"▓", 24}, {"║", 1}, {" ", 1}}) + "Find Zip Code within a State" +
          runs({{" ", 1}, {"║", 1}, {"░", 1}, {"▓", 21}, {"║", 1}}),
      runs({{"║", 1}, {"▓", 24}, {"║", 1}, {" ", 6}}) + "Locate by City Name" +
          runs({{" ", 5}, {"║", 1}, {"░", 1}, {"▓", 21}, {"║", 1}}),
      runs({{"║", 1}, {"▓", 24}, {"║", 1}, {" ", 6}}) + "Locate by Zip Code" +
          runs({{" ", 6}, {"║", 1}, {"░", 1}, {"▓", 21}, {"║", 1}}),
      runs({{"║", 1}, {"▓", 24}, {"╚", 1}, {"═", 30}, {"╝", 1}, {"░", 1}, {"▓", 21}, {"║", 1}}),
      runs({{"║", 1}, {"▓", 25}, {"░", 32}, {"▓", 21}, {"║", 1}}),
      side,
      side,
      side,
      side,
      runs({{"║", 1}, {"▓", 29}, {"╔", 1}, {"═", 20}, {"╗", 1}, {"▓", 27}, {"║", 1}}),
      runs({{"║", 1}, {"▓", 29}, {"║", 1}, {" ", 6}}) + "ZIP data" +
          runs({{" ", 6}, {"║", 1}, {"▓", 27}, {"║", 1}}),
      runs({{"║", 1}, {"▓", 29}, {"║", 1}, {" ", 1}}) + "npm zipcodes 8.0.0" +
          runs({{" ", 1}, {"║", 1}, {"▓", 27}, {"║", 1}}),
      runs({{"╚", 1}, {"═", 29}, {"╩", 1}, {"═", 20}, {"╩", 1}, {"═", 27}, {"╝", 1}}),
  };
  // The colour areas in window rows and columns (display row = window row + 1), then the
  // highlighted first item of the menu.
  auto w = [](int row, int col, int rows_, int cols, std::uint8_t a) {
    return Paint{row + 1, col, rows_, cols, a};
  };
  AttributeMap attributes =
      paint(0x07, {w(3, 24, 5, 34, 0x1F), w(11, 26, 5, 32, 0x1E), w(1, 2, 1, 78, 0x0E),
                   w(1, 80, 23, 1, 0x0E), w(24, 2, 1, 79, 0x0E), w(1, 1, 24, 1, 0x0E),
                   w(23, 33, 1, 19, 0x0A), w(22, 37, 1, 10, 0x0B), w(22, 52, 2, 1, 0x0E),
                   w(21, 32, 1, 21, 0x0E), w(21, 31, 4, 1, 0x0E), w(12, 28, 1, 28, 0x0F)});
  return {rows, attributes};
}

}  // namespace talveron::app::testing
