#pragma once
// The program frame's screens as they must look, written from their layouts: the text of every
// row (UTF-8 glyphs) and the attribute of every cell. Shared by the headless tests and the tests
// in a real terminal.

#include <optional>
#include <string>

#include "expected_screen.h"

namespace talveron::app::testing {

// The main menu waiting in its menu field, the cursor hidden, with free_memory (9 characters) at
// row 1, column 65; without it those nine cells are not checked.
screen_check::ExpectedScreen main_menu_screen(const std::optional<std::string>& free_memory);

// The stop window as start-up shows it, in light grey on black over a blank screen, with the
// message line as it stands between the frame's sides (48 characters).
screen_check::ExpectedScreen start_up_stop_screen(const std::string& message_line);

}  // namespace talveron::app::testing
