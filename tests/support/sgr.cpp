/*
 * Reads SGR text into pen changes and maps the resulting colours to PC colours. parameters splits
 * the text with numbers and folds an extended colour into the 38 or 48 before it; apply then takes
 * the results one at a time, in order, because later codes override earlier ones. pc_colour is a
 * separate last step, so the pen can hold colours that have no PC form.
 */
#include "sgr.h"

#include <charconv>

#include "pc_colour_table.h"

namespace talveron::sgr {
namespace {

Colour indexed(int index) { return Colour{Colour::Kind::kIndexed, index, 0}; }

}  // namespace

std::vector<int> numbers(std::string_view text, std::string_view separators) {
  std::vector<int> out;
  std::size_t pos = 0;
  // The bound includes text.size(), so empty text gives one 0 and "1;" gives 1 and 0.
  while (pos <= text.size()) {
    std::size_t end = text.find_first_of(separators, pos);
    if (end == std::string_view::npos) end = text.size();
    int v = 0;
    // from_chars leaves v at 0 when it finds no number or one too large for int.
    std::from_chars(text.data() + pos, text.data() + end, v);
    out.push_back(v);
    pos = end + 1;
  }
  return out;
}

std::vector<Parameter> parameters(std::string_view text) {
  const std::vector<int> n = numbers(text, ";:");
  std::vector<Parameter> out;
  for (std::size_t k = 0; k < n.size(); ++k) {
    Parameter p{n[k], {}};
    if ((p.code == 38 || p.code == 48) && k + 1 < n.size()) {
      if (n[k + 1] == 5 && k + 2 < n.size()) {
        p.colour = indexed(n[k + 2]);
        // The colour's numbers must be consumed here. In "38;5;200" the 5 would otherwise be
        // applied as blink.
        k += 2;
      } else if (n[k + 1] == 2 && k + 4 < n.size()) {
        // Each component is cut to 8 bits so that it cannot spill into its neighbour.
        const auto byte = [](int v) { return static_cast<std::uint32_t>(v) & 0xFF; };
        p.colour = Colour{Colour::Kind::kRgb, 0,
                          byte(n[k + 2]) << 16 | byte(n[k + 3]) << 8 | byte(n[k + 4])};
        k += 4;
      }
    }
    out.push_back(p);
  }
  return out;
}

void apply(Pen& pen, const Parameter& parameter) {
  const int v = parameter.code;
  if (v == 0) {
    pen = Pen{};
  } else if (v == 1 || v == 22) {
    pen.bold = v == 1;
  } else if (v == 5 || v == 25) {
    pen.blink = v == 5;
  } else if (v == 7 || v == 27) {
    pen.reverse = v == 7;
  } else if (v >= 30 && v <= 37) {
    pen.fg = indexed(v - 30);
  } else if (v >= 90 && v <= 97) {
    // The bright codes continue the index at 8: 94 becomes 12, which pc_colour maps to PC 9.
    pen.fg = indexed(v - 90 + 8);
  } else if (v == 38 || v == 39) {
    pen.fg = v == 38 ? parameter.colour : Colour{};
  } else if (v >= 40 && v <= 47) {
    pen.bg = indexed(v - 40);
  } else if (v >= 100 && v <= 107) {
    pen.bg = indexed(v - 100 + 8);
  } else if (v == 48 || v == 49) {
    pen.bg = v == 48 ? parameter.colour : Colour{};
  } else {
    // This stays set until a 0 resets the whole pen; no other code clears it.
    pen.other = true;
  }
}

std::optional<int> pc_colour(const Colour& colour, int default_colour) {
  switch (colour.kind) {
    case Colour::Kind::kDefault:
      return default_colour;
    case Colour::Kind::kIndexed:
      if (colour.index < 0 || colour.index > 15) return std::nullopt;
      return test_colours::kPcFromAnsi[colour.index];
    case Colour::Kind::kRgb:
      return test_colours::pc_from_rgb(static_cast<int>(colour.rgb >> 16 & 0xFF),
                                       static_cast<int>(colour.rgb >> 8 & 0xFF),
                                       static_cast<int>(colour.rgb & 0xFF));
  }
  return std::nullopt;
}

}  // namespace talveron::sgr
