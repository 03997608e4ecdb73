/*
 * Builds expected screens as literal data, so a test compares the program's output with a layout
 * that owes nothing to the program's own drawing code. Each screen starts from text and a base
 * attribute over the full 25 by 80 display, and narrower colour areas are then laid over it. The
 * two screen builders return a new value, while the key line is added to a screen the caller
 * already has, on the row below those 25.
 */
#include "tests/app/expected_screens.h"

#include <vector>

namespace talveron::app::testing {

using screen_check::ExpectedScreen;
using screen_check::runs;

ExpectedScreen main_menu_screen(const std::optional<std::string>& free_memory) {
  const std::string side = runs({{"║", 1}, {"▓", 78}, {"║", 1}});
  // Window rows 1 to 24, each 80 columns wide when counted in glyphs, not UTF-8 bytes. A box's ░
  // shadow lies one column right and one row down: the title box spans columns 24 to 57, its
  // bottom shadow 25 to 58.
  const std::vector<std::string> rows = {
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
      runs({{"║", 1}, {"▓", 29}, {"║", 1}, {" ", 1}}) + "zipcodes, GeoNames" +
          runs({{" ", 1}, {"║", 1}, {"▓", 27}, {"║", 1}}),
      runs({{"╚", 1}, {"═", 29}, {"╩", 1}, {"═", 20}, {"╩", 1}, {"═", 27}, {"╝", 1}}),
  };
  ExpectedScreen screen;
  // Row 1 is written around a gap: 64 blanks, nine columns left open from 65, then seven blanks
  // from 74 to 80.
  screen.text(1, 1, runs({{" ", 64}})).text(1, 74, runs({{" ", 7}}));
  if (free_memory) screen.text(1, 65, *free_memory);
  screen.rows(2, 1, rows).attributes(1, 1, 25, 80, 0x07);
  // The colour areas in window rows and columns (display row = window row + 1), then the
  // highlighted first item of the menu.
  auto w = [&](int row, int col, int rows_, int cols, std::uint8_t a) {
    screen.attributes(row + 1, col, rows_, cols, a);
  };
  // Wide areas come before the narrower ones inside them. The shadows are in no area and keep
  // 0x07.
  w(3, 24, 5, 34, 0x1F);
  w(11, 26, 5, 32, 0x1E);
  w(1, 2, 1, 78, 0x0E);
  w(1, 80, 23, 1, 0x0E);
  w(24, 2, 1, 79, 0x0E);
  w(1, 1, 24, 1, 0x0E);
  w(23, 33, 1, 19, 0x0A);
  w(22, 37, 1, 10, 0x0B);
  w(22, 52, 2, 1, 0x0E);
  w(21, 32, 1, 21, 0x0E);
  w(21, 31, 4, 1, 0x0E);
  // Window row 12, columns 28 to 55: exactly the 28 characters of the first item, without the
  // blanks beside it. It must follow the menu's 0x1E area, which covers the same cells.
  w(12, 28, 1, 28, 0x0F);
  return screen.cursor(platform::Cursor{false, 1, 1});
}

ExpectedScreen start_up_stop_screen(const std::string& message_line) {
  const std::string margin = runs({{" ", 15}});
  std::vector<std::string> rows(25, runs({{" ", 80}}));
  // Index 9 is display row 10. Each frame row is 15 + 50 + 15 = 80 columns, so a message of
  // another length would shift the right side.
  rows[9] = margin + runs({{"╔", 1}, {"═", 48}, {"╗", 1}}) + margin;
  rows[10] = margin + "║" + runs({{" ", 11}}) + "Program Stop  Talveron 0.1" + runs({{" ", 11}}) +
             "║" + margin;
  rows[11] = margin + runs({{"╟", 1}, {"─", 48}, {"╢", 1}}) + margin;
  rows[12] = margin + "║" + message_line + "║" + margin;
  rows[13] = margin + "║" + runs({{" ", 48}}) + "║" + margin;
  rows[14] = margin + "║  Press Esc to quit program, Enter to continue  ║" + margin;
  rows[15] = margin + runs({{"╚", 1}, {"═", 48}, {"╝", 1}}) + margin;
  ExpectedScreen screen;
  screen.rows(1, 1, rows).attributes(1, 1, 25, 80, 0x07);
  return screen;
}

void add_key_line(ExpectedScreen& screen, const std::vector<KeyLineKey>& keys,
                  const std::string& aside) {
  constexpr int kRow = 26;
  // Blanks go first, since the keys and the aside are written over them.
  screen.text(kRow, 1, std::string(80, ' '), 0x07);
  int col = 1;
  for (const KeyLineKey& k : keys) {
    // With Enter Next and Up Back, Enter starts at column 1, Next at 7, Up at 13 and Back at 16.
    if (col > 1) col += 2;
    screen.text(kRow, col, k.key, 0x0F);
    // Sizes are bytes, so names and briefs must be ASCII for columns to match.
    col += static_cast<int>(k.key.size()) + 1;
    screen.text(kRow, col, k.brief, 0x07);
    col += static_cast<int>(k.brief.size());
  }
  // An aside of nine characters starts at column 72 and ends at 80.
  screen.text(kRow, 81 - static_cast<int>(aside.size()), aside, 0x07);
}

}  // namespace talveron::app::testing
