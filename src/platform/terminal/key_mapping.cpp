/*
 * Gives key presses their key codes in two steps. A KeyPress is first built from a control byte or
 * a reported key number, with modifiers_from_parameter() decoding the terminal's modifier number;
 * translate() then looks up named keys in a table of variants and sends characters through the
 * Ctrl, Alt or code page 437 rules. No state is kept, so a result depends on the arguments alone.
 */
#include "platform/terminal/key_mapping.h"

#include <array>

#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace talveron::terminal {
namespace {

using Kind = Translation::Kind;

// The codes of one named key alone and with Shift, Ctrl and Alt; 0 where the table has none.
struct Variants {
  int plain;
  int shift;
  int ctrl;
  int alt;
};

Variants variants(NamedKey key) {
  switch (key) {
    case NamedKey::kNone:
      break;
    case NamedKey::kUp:
      return {keys::kUp, 0, 0, 0};
    case NamedKey::kDown:
      return {keys::kDown, 0, 0, 0};
    case NamedKey::kLeft:
      return {keys::kLeft, 0, keys::kCtrlLeft, 0};
    case NamedKey::kRight:
      return {keys::kRight, 0, keys::kCtrlRight, 0};
    case NamedKey::kHome:
      return {keys::kHome, 0, keys::kCtrlHome, 0};
    case NamedKey::kEnd:
      return {keys::kEnd, 0, keys::kCtrlEnd, 0};
    case NamedKey::kPgUp:
      return {keys::kPgUp, 0, keys::kCtrlPgUp, 0};
    case NamedKey::kPgDn:
      return {keys::kPgDn, 0, keys::kCtrlPgDn, 0};
    case NamedKey::kIns:
      return {keys::kIns, 0, 0, 0};
    case NamedKey::kDel:
      return {keys::kDel, 0, 0, 0};
    case NamedKey::kEnter:
      return {keys::kEnter, keys::kShiftEnter, keys::kCtrlEnter, 0};
    case NamedKey::kEsc:
      return {keys::kEsc, keys::kShiftEsc, keys::kCtrlEsc, 0};
    case NamedKey::kTab:
      return {keys::kTab, keys::kShiftTab, 0, 0};
    case NamedKey::kBackspace:
      return {keys::kBackspace, keys::kShiftBackspace, keys::kCtrlBackspace, 0};
    case NamedKey::kSpace:
      return {' ', keys::kShiftSpace, keys::kCtrlSpace, 0};
    case NamedKey::kKeypadStar:
      return {keys::kKeypadStar, 0, 0, 0};
    case NamedKey::kKeypadMinus:
      return {keys::kKeypadMinus, keys::kShiftKeypadMinus, 0, 0};
    case NamedKey::kKeypadPlus:
      return {keys::kKeypadPlus, keys::kShiftKeypadPlus, 0, 0};
    // Every key without a case of its own lands here and is taken for a function key, so a new
    // named key needs its own case. The enumerators from kF1 on must be consecutive: kF3 gives n =
    // 3.
    default: {
      int n = static_cast<int>(key) - static_cast<int>(NamedKey::kF1) + 1;
      return {keys::f(n), keys::shift_f(n), keys::ctrl_f(n), keys::alt_f(n)};
    }
  }
  return {0, 0, 0, 0};
}

// Ctrl wins over Alt and Alt over Shift, but a modifier without a code is passed over:
// Ctrl+Shift+Tab gives kShiftTab, and Ctrl+Up is plain kUp.
int named_code(NamedKey key, int mods) {
  Variants v = variants(key);
  if ((mods & kCtrl) && v.ctrl) return v.ctrl;
  if ((mods & kAlt) && v.alt) return v.alt;
  if ((mods & kShift) && v.shift) return v.shift;
  return v.plain;
}

bool is_letter(char32_t ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
char32_t upper(char32_t ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; }

// Ctrl with a character: the letters, [ \ ], and the keys of the PC's other Ctrl codes (2 or @,
// 6 or ^, minus or underscore). Ctrl+S and Ctrl+X stand in for Ctrl+Enter and Ctrl+Esc.
int ctrl_code(char32_t ch) {
  if (is_letter(ch)) {
    // Both cases are folded to upper case, so Ctrl+s and Ctrl+S give the same code.
    char32_t u = upper(ch);
    if (u == 'S') return keys::kCtrlEnter;
    if (u == 'X') return keys::kCtrlEsc;
    return keys::ctrl(static_cast<char>(u));
  }
  switch (ch) {
    case '[':
    case '{':
      return keys::ctrl('[');
    case '\\':
    case '|':
      return keys::ctrl('\\');
    case ']':
    case '}':
      return keys::ctrl(']');
    case '2':
    case '@':
      return keys::ctrl('2');
    case '6':
    case '^':
      return keys::ctrl('6');
    case '-':
    case '_':
      return keys::ctrl('-');
    default:
      return 0;
  }
}

int alt_code(char32_t ch) {
  if (is_letter(ch)) return keys::alt(static_cast<char>(upper(ch)));
  if (ch >= '0' && ch <= '9') return keys::alt(static_cast<char>(ch));
  if (ch == '-' || ch == '=') return keys::alt(static_cast<char>(ch));
  return 0;
}

Translation character(char32_t ch, int mods) {
  // Ctrl is tested first, so Ctrl+Alt+a gives the code of Ctrl+A. Unlike named keys, a character
  // has no fallback: Ctrl+5 has no code and yields an empty Translation instead of typing a 5.
  if (mods & kCtrl) {
    int code = ctrl_code(ch);
    return code ? Translation{Kind::kKey, code} : Translation{};
  }
  if (mods & kAlt) {
    int code = alt_code(ch);
    return code ? Translation{Kind::kKey, code} : Translation{};
  }
  if (mods & kShift) ch = upper(ch);
  auto byte = cp437::from_unicode(ch);
  // A code page byte below 0x20 counts as unmappable too, so a character whose form lies there
  // cannot come out as a control code.
  if (!byte || *byte < 0x20) return {Kind::kUnmappable, static_cast<int>(ch)};
  return {Kind::kKey, *byte};
}

}  // namespace

Translation translate(const KeyPress& press) {
  // Checked before anything else, so that Super with a letter does not type the letter.
  if (press.mods & kOther) return {};
  if (press.named == NamedKey::kNone) return character(press.ch, press.mods);
  return {Kind::kKey, named_code(press.named, press.mods)};
}

int modifiers_from_parameter(int m) {
  // 0 is an omitted parameter and 1 means no modifiers.
  if (m <= 1) return 0;
  // The parameter is 1 plus a bit mask: 5 leaves 4, which is Ctrl, and 69 leaves 64 + 4, which is
  // Ctrl again once Caps Lock is masked off.
  int bits = (m - 1) & ~(64 | 128);  // Caps Lock and Num Lock
  // The low bits are masked, not translated, so kShift, kAlt and kCtrl must keep the protocol's
  // bit values. A parameter of 9 leaves 8 and becomes kOther.
  return (bits & (kShift | kAlt | kCtrl)) | ((bits & (8 | 16 | 32)) ? kOther : 0);
}

KeyPress press_for_control(std::uint8_t byte) {
  switch (byte) {
    case 0x00:
      return {NamedKey::kSpace, 0, kCtrl};
    case 0x08:
      return {NamedKey::kBackspace, 0, 0};
    case 0x09:
      return {NamedKey::kTab, 0, 0};
    case 0x0A:
    case 0x0D:
      return {NamedKey::kEnter, 0, 0};
    case 0x1B:
      return {NamedKey::kEsc, 0, 0};
    case 0x1C:
      return {NamedKey::kNone, '\\', kCtrl};
    case 0x1D:
      return {NamedKey::kNone, ']', kCtrl};
    case 0x1E:
      return {NamedKey::kNone, '^', kCtrl};
    case 0x1F:
      return {NamedKey::kNone, '_', kCtrl};
    case 0x7F:
      return {NamedKey::kBackspace, 0, 0};
    default:
      // Meant for the remaining bytes up to 0x1A: 0x01 gives a and 0x1A gives z. Callers pass only
      // bytes below 0x20 or 0x7F.
      return {NamedKey::kNone, static_cast<char32_t>('a' + byte - 1), kCtrl};
  }
}

// On false the number has no key here and press is left unchanged.
bool press_for_key_number(int number, int mods, KeyPress& press) {
  // kitty's numbers for the keypad (57399 KP_0 ... 57427 KP_BEGIN); 0 marks KP_BEGIN.
  struct Keypad {
    NamedKey named;
    char32_t ch;
  };
  // Indexed by number minus 57399, so the order must follow kitty's numbering: 57414 is index 15,
  // Enter.
  static constexpr std::array<Keypad, 29> kKeypad = {{
      {NamedKey::kNone, '0'},     {NamedKey::kNone, '1'},      {NamedKey::kNone, '2'},
      {NamedKey::kNone, '3'},     {NamedKey::kNone, '4'},      {NamedKey::kNone, '5'},
      {NamedKey::kNone, '6'},     {NamedKey::kNone, '7'},      {NamedKey::kNone, '8'},
      {NamedKey::kNone, '9'},     {NamedKey::kNone, '.'},      {NamedKey::kNone, '/'},
      {NamedKey::kKeypadStar, 0}, {NamedKey::kKeypadMinus, 0}, {NamedKey::kKeypadPlus, 0},
      {NamedKey::kEnter, 0},      {NamedKey::kNone, '='},      {NamedKey::kNone, ','},
      {NamedKey::kLeft, 0},       {NamedKey::kRight, 0},       {NamedKey::kUp, 0},
      {NamedKey::kDown, 0},       {NamedKey::kPgUp, 0},        {NamedKey::kPgDn, 0},
      {NamedKey::kHome, 0},       {NamedKey::kEnd, 0},         {NamedKey::kIns, 0},
      {NamedKey::kDel, 0},        {NamedKey::kNone, 0},
  }};
  constexpr int kKeypadFirst = 57399;
  switch (number) {
    case 8:
    case 127:
      press = {NamedKey::kBackspace, 0, mods};
      return true;
    case 9:
      press = {NamedKey::kTab, 0, mods};
      return true;
    case 13:
      press = {NamedKey::kEnter, 0, mods};
      return true;
    case 27:
      press = {NamedKey::kEsc, 0, mods};
      return true;
    case 32:
      // A named key rather than a character, so that Shift+Space and Ctrl+Space find their own
      // codes.
      press = {NamedKey::kSpace, 0, mods};
      return true;
    default:
      break;
  }
  // Must come before the private-use test below, whose range contains these numbers.
  if (number >= kKeypadFirst && number < kKeypadFirst + static_cast<int>(kKeypad.size())) {
    const Keypad& k = kKeypad[static_cast<std::size_t>(number - kKeypadFirst)];
    if (k.named == NamedKey::kNone && k.ch == 0) return false;
    press = {k.named, k.ch, mods};
    return true;
  }
  if (number >= 1 && number <= 26) {  // a control character reported by number
    press = press_for_control(static_cast<std::uint8_t>(number));
    // Keeps the Ctrl that the control byte implies: number 3 is Ctrl+c even when mods is 0.
    press.mods |= mods;
    return true;
  }
  bool private_use = number >= 0xE000 && number <= 0xF8FF;  // kitty's other functional keys
  bool surrogate = number >= 0xD800 && number <= 0xDFFF;
  // 0 and the control numbers not handled above end here, as do surrogates, which are not
  // characters.
  if (number < 0x20 || number == 0x7F || number > 0x10FFFF || private_use || surrogate)
    return false;
  press = {NamedKey::kNone, static_cast<char32_t>(number), mods};
  return true;
}

}  // namespace talveron::terminal
