#pragma once
// The key codes the input step and the program see. A typed character gives its own code in
// code page 437, from 32 (the blank) to 255 (the no-break space, U+00A0, which the keyboard
// delivers like any other character); special keys give the codes from 256 on. The keyboard
// decoder of the terminal produces exactly these codes, whatever bytes the terminal sent.

namespace talveron::keys {

inline constexpr int kNone = 0;  // no key (after opening a screen or selecting the whole screen)

inline constexpr int kEsc = 0x100;
inline constexpr int kEnter = 0x101;  // also keypad Enter
inline constexpr int kBackspace = 0x102;
inline constexpr int kTab = 0x103;
inline constexpr int kKeypadStar = 0x104;
inline constexpr int kHome = 0x105;
inline constexpr int kUp = 0x106;
inline constexpr int kPgUp = 0x107;
inline constexpr int kKeypadMinus = 0x108;
inline constexpr int kLeft = 0x109;
inline constexpr int kRight = 0x10A;
inline constexpr int kKeypadPlus = 0x10B;
inline constexpr int kEnd = 0x10C;
inline constexpr int kDown = 0x10D;
inline constexpr int kPgDn = 0x10E;
inline constexpr int kIns = 0x10F;
inline constexpr int kDel = 0x110;
inline constexpr int kShiftEsc = 0x111;
inline constexpr int kShiftEnter = 0x112;
inline constexpr int kShiftBackspace = 0x113;
inline constexpr int kShiftTab = 0x114;
inline constexpr int kShiftKeypadMinus = 0x115;
inline constexpr int kShiftKeypadPlus = 0x116;
inline constexpr int kCtrlEsc = 0x117;
inline constexpr int kCtrlEnter = 0x118;  // also Ctrl with keypad Enter
inline constexpr int kCtrlBackspace = 0x119;
inline constexpr int kCtrlPrtSc = 0x11A;
inline constexpr int kCtrlHome = 0x11B;
inline constexpr int kCtrlPgUp = 0x11C;
inline constexpr int kCtrlLeft = 0x11D;
inline constexpr int kCtrlRight = 0x11E;
inline constexpr int kCtrlEnd = 0x11F;
inline constexpr int kCtrlPgDn = 0x120;
inline constexpr int kShiftSpace = 0x121;
inline constexpr int kCtrlSpace = 0x122;

// Ctrl with a letter: 0x200 plus the upper-case letter; also Ctrl+[ \ ] (0x25B to 0x25D),
// Ctrl+2 (0x232), Ctrl+6 (0x236) and Ctrl+minus (0x22D).
constexpr int ctrl(char c) { return 0x200 + static_cast<unsigned char>(c); }
inline constexpr int kCtrlQ = 0x251;

// Alt with a letter (0x441 to 0x45A) or a digit (0x430 to 0x439), Alt+minus 0x42D, Alt+= 0x43D.
constexpr int alt(char c) { return 0x400 + static_cast<unsigned char>(c); }

// Function keys F1 to F12, plain and with Ctrl, Alt or Shift.
constexpr int f(int n) { return 0x800 + n; }
constexpr int ctrl_f(int n) { return 0xA00 + n; }
constexpr int alt_f(int n) { return 0xC00 + n; }
constexpr int shift_f(int n) { return 0xE00 + n; }

// A typed character (code page 437, 32 to 255), as opposed to a special key or a control code.
// Every entry field asks this one question, so that none of them disagrees about 255. The
// lists' locate lines take 32 to 254: there 255 ends the text, as other keys do.
constexpr bool is_character(int code) { return code >= 32 && code <= 255; }

}  // namespace talveron::keys
