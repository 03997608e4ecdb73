#pragma once
// Moving the terminal's cursor with as few bytes as will do: by position (CUP), or from a known
// place by a few line feeds (output processing is off, so a line feed only moves down) and a
// move along the row. The size of a move is known without making it, so that the screen writer
// can weigh ways of drawing a frame by counting alone.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/display_layout.h"

namespace talveron::terminal {

// Where the terminal's cursor is, when the writer knows it: a display row and column.
struct Position {
  int row;
  int col;
};

inline constexpr char kLineFeed = '\n';

// The cursor to (row, col) by position; rows are the terminal's.
void move_to(std::string& out, int row, int col);

// The shortest move of the cursor to display (row, col), the display placed in the terminal as
// `where` says: by position, or, from a known place a few rows above or on the row, down by line
// feeds and then along the row.
void move_cursor(std::string& out, const std::optional<Position>& at, int row, int col,
                 const platform::Placement& where);
// How many bytes move_cursor appends for that move.
std::size_t move_cursor_size(const std::optional<Position>& at, int row, int col,
                             const platform::Placement& where);

}  // namespace talveron::terminal
