#pragma once
// Line moves: the terminal moving whole rows inside a scroll region, as a list that scrolls by
// a line asks (the screen writer's scroll hints). The bytes that make the terminal do it, and
// what it shows afterwards, so that the writer's copy of the shown cells can follow.

#include <array>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace talveron::terminal {

// The terminal's whole rows top..bottom moved count lines up (> 0) or down (< 0).
struct LineMove {
  int top;
  int bottom;
  int count;
};

// One flag per display row.
using RowFlags = std::array<bool, platform::kRows>;

// The bytes that move the display rows of the move, display row r being the terminal's row
// r + row_offset; in a terminal wider than the display the freed lines are erased in the default
// colours, else in the colours last drawn with.
std::string line_move_bytes(const LineMove& move, bool wider_terminal, int row_offset);

// What the terminal shows after the move: its rows shift whole, and the freed ones are unknown.
void move_rows(platform::Frame& shown, RowFlags& unknown, const LineMove& move);

// The part of a move that the terminal shows, from display row first_row on; none when nothing
// of it is to be moved.
std::optional<LineMove> shown_part(LineMove move, int first_row);

}  // namespace talveron::terminal
