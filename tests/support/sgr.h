#pragma once
// SGR (CSI ... m, the terminal's colours and attributes) as a terminal reads it, for the tests'
// readers of terminal output: the grid emulator that the terminal backend's output is applied
// to, and the reader of tmux captures. Colours go back to PC colours through the tests' own
// table (pc_colour_table.h), apart from the backend's.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace talveron::sgr {

// A colour as SGR sets it: the terminal's default, one of the indexed colours (0-7 by SGR 30-37
// and 40-47, 8-15 by 90-97 and 100-107, any of 256 by 38;5;n), or a 24-bit value.
struct Colour {
  enum class Kind { kDefault, kIndexed, kRgb };
  Kind kind = Kind::kDefault;
  int index = 0;
  std::uint32_t rgb = 0;  // 0xRRGGBB
  friend bool operator==(const Colour&, const Colour&) = default;
};

// One parameter of a sequence: its code and, for 38 and 48, the colour given after it (5;n or
// 2;r;g;b; the default colour when neither follows).
struct Parameter {
  int code = 0;
  Colour colour{};
};

// The numbers of a control sequence's parameters, split at any of the separators; an empty
// parameter is 0.
std::vector<int> numbers(std::string_view text, std::string_view separators = ";");

// The parameters of one sequence, the text between CSI and m, split at ';' and ':'; an empty
// parameter is 0, so CSI m resets.
std::vector<Parameter> parameters(std::string_view text);

// What the terminal draws with.
struct Pen {
  Colour fg{};
  Colour bg{};
  bool blink = false;
  bool bold = false;
  bool reverse = false;
  bool other = false;  // an attribute the pen does not hold (underline, italics ...) is set
  friend bool operator==(const Pen&, const Pen&) = default;
};

// Applies one parameter: 0 resets; 1, 5, 7 and 22, 25, 27 set and clear bold, blink and
// reverse; 30-37, 90-97, 38 and 39 set the foreground, 40-47, 100-107, 48 and 49 the
// background. Any other code sets `other`.
void apply(Pen& pen, const Parameter& parameter);

// The PC colour (0-15) of a colour, `default_colour` for the default; none for an indexed colour
// beyond 15 or a 24-bit value that is not exactly a CGA colour.
std::optional<int> pc_colour(const Colour& colour, int default_colour);

}  // namespace talveron::sgr
