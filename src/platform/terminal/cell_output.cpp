#include "platform/terminal/cell_output.h"

#include <stdexcept>
#include <string>

#include "platform/cp437.h"
#include "platform/terminal/pc_colours.h"

namespace talveron::terminal {
namespace {

void append_rgb(std::string& out, int selector, Rgb rgb) {
  out += ';';
  out += std::to_string(selector);
  out += ";2;";
  out += std::to_string(rgb.r);
  out += ';';
  out += std::to_string(rgb.g);
  out += ';';
  out += std::to_string(rgb.b);
}

// Without colour, the look of a cell: bold, reverse video, both or neither.
constexpr std::uint8_t kBold = 1;
constexpr std::uint8_t kReverse = 2;

// How bright a PC colour looks (its CGA value's luminance, Rec. 709 weights).
int brightness(int pc) {
  const Rgb rgb = kCgaRgb[static_cast<std::size_t>(pc)];
  return 2126 * rgb.r + 7152 * rgb.g + 722 * rgb.b;
}

// The look of an attribute on a terminal without colour. Wherever colour alone shows the user
// where they are, the screens use one of two kinds of attribute, and this keeps both visible:
//  - dark text on a light background (a list's bar and the entry field being edited, black on
//    light grey; the state picker's bar, black on cyan) is reverse video, as the PC's own
//    monochrome display shows 0x70;
//  - bright white text (the menu's highlighted item, white among yellow items) is bold.
// Everything else is plain; nothing blinks.
std::uint8_t monochrome_look(std::uint8_t attr) {
  const int fg = foreground(attr);
  std::uint8_t look = 0;
  if (brightness(background(attr)) > brightness(fg)) look |= kReverse;
  if (fg == 15) look |= kBold;
  return look;
}

// The sequence of an attribute and the state it leaves.
std::string sgr_of(std::uint8_t attr, ColourMode mode, std::uint8_t& state) {
  std::string out = "\x1b[0";
  if (mode == ColourMode::kNone) {
    // Attributes of the same look draw alike: the state kept is the look.
    const std::uint8_t look = monochrome_look(attr);
    state = look;
    if (look & kBold) out += ";1";
    if (look & kReverse) out += ";7";
    out += 'm';
    return out;
  }
  state = attr;
  int fg = foreground(attr);
  int bg = background(attr);
  if (blinks(attr)) out += ";5";
  if (mode == ColourMode::kTrueColour) {
    append_rgb(out, 38, kCgaRgb[static_cast<std::size_t>(fg)]);
    append_rgb(out, 48, kCgaRgb[static_cast<std::size_t>(bg)]);
  } else {
    int ansi_fg = ansi_from_pc(fg);
    out += ';';
    out += std::to_string(ansi_fg < 8 ? 30 + ansi_fg : 90 + ansi_fg - 8);
    out += ';';
    out += std::to_string(40 + ansi_from_pc(bg));
  }
  out += 'm';
  return out;
}

std::string glyph_of(std::uint8_t ch, Charset charset) {
  std::string out;
  if (charset == Charset::kAscii) {
    out += cp437::to_ascii(ch);
  } else {
    const char32_t glyph = cp437::to_unicode(ch);
    cp437::append_utf8(out, glyph == 0 ? U' ' : glyph);
  }
  return out;
}

}  // namespace

CellCodes::CellCodes(ColourMode mode, Charset charset) {
  const auto keep = [](auto& code, const std::string& bytes) {
    if (bytes.size() > code.bytes.size()) throw std::logic_error("a cell's code is too long");
    code.size = static_cast<std::uint8_t>(bytes.copy(code.bytes.data(), code.bytes.size()));
  };
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<std::uint8_t>(value);
    keep(sgr_[byte], sgr_of(byte, mode, state_[byte]));
    keep(glyphs_[byte], glyph_of(byte, charset));
  }
}

}  // namespace talveron::terminal
