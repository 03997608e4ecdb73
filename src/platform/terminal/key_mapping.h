#pragma once
// From what a terminal reports for a key press (a named key or a character, with Shift, Alt and
// Ctrl) to the program's key codes (platform/key_codes.h). Every input form the decoder accepts
// ends here, so the rules hold whatever the terminal sent:
//  - A combination the key table has gives its code (Ctrl+PgUp, Shift+F1, Alt+A, Ctrl+Q ...).
//  - A named key with modifiers the table lacks for it gives the key with fewer modifiers, Ctrl
//    kept first, then Alt, then Shift (Shift+Up is Up, Ctrl+Shift+Left is Ctrl+Left).
//  - A character with Ctrl or Alt and no code of its own gives nothing, as on the PC (Ctrl+1).
//  - Ctrl+S gives Ctrl+Enter and Ctrl+X gives Ctrl+Esc: many terminals cannot send those two, and
//    the program has no other use for Ctrl+S and Ctrl+X.
//  - A character without a code page 437 form (or whose form is one of the PC's graphic shapes
//    below 32, which are not typed characters) is unmappable: the keyboard beeps and drops it.

#include <cstdint>

namespace talveron::terminal {

// Modifier bits; a terminal's modifier parameter m is 1 + these bits.
inline constexpr int kShift = 1;
inline constexpr int kAlt = 2;
inline constexpr int kCtrl = 4;
inline constexpr int kOther = 8;  // Super, Hyper or Meta: the program has no such keys

// Keys that are reported by name rather than by a character.
enum class NamedKey : std::uint8_t {
  kNone,  // the press is a character
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kEnter,
  kEsc,
  kTab,
  kBackspace,
  kSpace,
  kKeypadStar,
  kKeypadMinus,
  kKeypadPlus,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

struct KeyPress {
  NamedKey named = NamedKey::kNone;
  char32_t ch = 0;  // the character when named is kNone
  int mods = 0;     // kShift | kAlt | kCtrl | kOther
};

struct Translation {
  enum class Kind { kKey, kNothing, kUnmappable };
  Kind kind = Kind::kNothing;
  int value = 0;  // the key code, or the character that has no form
};

Translation translate(const KeyPress& press);

// The modifier bits of a terminal's modifier parameter (omitted or 1: none). Caps Lock and Num
// Lock are not modifiers; Super, Hyper and Meta all give kOther, and a press with kOther gives
// nothing (the desktop usually owns those keys).
int modifiers_from_parameter(int m);

// The press that a C0 control byte or DEL stands for: Ctrl+letter, Enter, Tab, Esc, Backspace.
// 0x08 is Backspace: it is what Ctrl+Backspace sends in xterm-like terminals and what Backspace
// itself sends in terminals set to ^H; taking it as Backspace keeps Backspace working on both.
// 0x0A is Enter (tmux sends it for keypad Enter); 0x00 is Ctrl+Space.
KeyPress press_for_control(std::uint8_t byte);

// The press that a key number in a kitty (CSI code;m u) or modifyOtherKeys (CSI 27;m;code ~)
// report stands for, kitty's own numbers for keypad keys included. False for numbers that name
// no key of the program (F13 and up, lone modifier keys, media keys).
bool press_for_key_number(int number, int mods, KeyPress& press);

}  // namespace talveron::terminal
