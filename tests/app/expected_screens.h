#pragma once
// The program frame's screens as they must look, written from their layouts: the text of every
// row (UTF-8 glyphs) and the attribute of every cell. Shared by the headless tests and the tests
// in a real terminal.

#include <optional>
#include <string>
#include <vector>

#include "expected_screen.h"

namespace talveron::app::testing {

// The main menu waiting in its menu field, the cursor hidden, with free_memory (9 characters) at
// row 1, column 65; without it those nine cells are not checked.
screen_check::ExpectedScreen main_menu_screen(const std::optional<std::string>& free_memory);

// The stop window as start-up shows it, in light grey on black over a blank screen, with the
// message line as it stands between the frame's sides (48 characters).
screen_check::ExpectedScreen start_up_stop_screen(const std::string& message_line);

// A key of the key line: its name, in white, and its brief, in light grey.
struct KeyLineKey {
  std::string key;
  std::string brief;
};

// The key line as the display's 26th row: the keys from column 1, two blanks apart, the aside
// ending in column 80, every other cell a light grey blank.
void add_key_line(screen_check::ExpectedScreen& screen, const std::vector<KeyLineKey>& keys,
                  const std::string& aside = "");

}  // namespace talveron::app::testing
