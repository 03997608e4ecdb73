// The keyboard decoder, one table per input form. Every row is decoded twice: fed whole, and fed
// one byte at a time (terminals may split a sequence anywhere); both must give the same keys.

#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_codes.h"

namespace talveron::terminal {
namespace {

using Input = DecodedInput;

Input key(int code) { return {Input::Kind::kKey, code}; }
// The value is the Unicode code point, since such a character has no key code to report: the euro
// sign gives 0x20AC.
Input beep(char32_t ch) { return {Input::Kind::kUnmappable, static_cast<int>(ch)}; }

}  // namespace

// GoogleTest finds this by argument-dependent lookup in DecodedInput's own namespace, which is why
// it stands between two stretches of the unnamed namespace and not inside one.
void PrintTo(const DecodedInput& in, std::ostream* os) {
  *os << static_cast<int>(in.kind) << ":" << in.value;
}

namespace {

// Values are in hex, so the key 'a' shows as key:0x61. Kinds other than a key or an unmappable
// character share the word reply, and an empty list becomes (nothing) so that it can be seen in
// the message.
std::string describe(const std::vector<Input>& inputs) {
  std::string s;
  for (const Input& in : inputs) {
    char buf[32];
    const char* kind = in.kind == Input::Kind::kKey          ? "key"
                       : in.kind == Input::Kind::kUnmappable ? "beep"
                                                             : "reply";
    std::snprintf(buf, sizeof buf, "%s:0x%X ", kind, in.value);
    s += buf;
  }
  return s.empty() ? "(nothing)" : s;
}

std::string printable(std::string_view bytes) {
  std::string s;
  // Taking the bytes as unsigned char keeps 0xC3 as \xC3; a signed char would widen to a negative
  // int and print as FFFFFFC3, cut short by the buffer.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    }
  }
  return s;
}

// All that the bytes decode to, the unfinished rest resolved by letting its timeout pass; with
// kitty's keyboard protocol on where asked.
std::vector<Input> decode(std::string_view bytes, bool byte_by_byte, bool kitty_keys) {
  // A fresh decoder for each call keeps an unfinished sequence or an open paste of one row from
  // reaching the next.
  KeyDecoder decoder;
  decoder.set_kitty_keys(kitty_keys);
  std::vector<Input> out;
  // next() hands over one input per call and is empty once nothing is ready at the given time, so
  // this loop takes whatever can be had by then.
  auto drain = [&](std::int64_t now) {
    while (auto in = decoder.next(now)) out.push_back(*in);
  };
  if (byte_by_byte) {
    for (char c : bytes) {
      // Draining after each byte makes the decoder stop and resume at every boundary inside a
      // sequence. The time stays 0, so no timeout can pass between two bytes and the split run has
      // to match the whole one.
      decoder.feed(std::string_view(&c, 1), 0);
      drain(0);
    }
  } else {
    decoder.feed(bytes, 0);
    drain(0);
  }
  // Ten seconds is past the timeouts a row can leave running: a lone ESC becomes Esc, a cut
  // sequence is dropped, an open paste is closed. A deadline still set afterwards would mean that
  // input is being held back.
  drain(10'000);
  EXPECT_FALSE(decoder.deadline().has_value()) << printable(bytes);
  return out;
}

// A literal ends at its first NUL when it becomes a std::string, so a row with a zero byte has to
// build its string with an explicit length.
struct Row {
  std::string bytes;
  std::vector<Input> expected;
};

void expect_rows(const std::vector<Row>& rows, bool kitty_keys = false) {
  for (const Row& row : rows) {
    for (bool split : {false, true}) {
      std::vector<Input> got = decode(row.bytes, split, kitty_keys);
      EXPECT_EQ(got, row.expected)
          << printable(row.bytes) << (split ? " (byte by byte)" : "")
          << (kitty_keys ? " (kitty's protocol on)" : "") << "\n  got      " << describe(got)
          << "\n  expected " << describe(row.expected);
    }
  }
}

using namespace keys;

// The modifier parameter is 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4, Super 8, Caps Lock 64.
// So 5 is Ctrl, 6 is Ctrl+Shift, and 69 = 1 + 4 + 64 is Ctrl with Caps Lock on, which must read as
// plain Ctrl. A combination without a code of its own falls back to the bare key, except with
// Super, where 9 gives nothing.
TEST(KeyDecoder, LegacyCsiAndSs3WithModifiers) {
  // The final byte alone does not decide: 1;5R is Ctrl+F3, but 24;80R has the form of a cursor
  // position report and must not type anything. A control byte inside a sequence ends it and still
  // counts as a key itself, as in 1;5 followed by 0x01, even when the sequence is overlong.
  expect_rows({
      {"\x1b[A", {key(kUp)}},
      {"\x1b[B", {key(kDown)}},
      {"\x1b[C", {key(kRight)}},
      {"\x1b[D", {key(kLeft)}},
      {"\x1b[H", {key(kHome)}},
      {"\x1b[F", {key(kEnd)}},
      {"\x1bOA", {key(kUp)}},
      {"\x1bOD", {key(kLeft)}},
      {"\x1bOH", {key(kHome)}},
      {"\x1bOF", {key(kEnd)}},
      {"\x1b[1~", {key(kHome)}},
      {"\x1b[4~", {key(kEnd)}},
      {"\x1b[2~", {key(kIns)}},
      {"\x1b[3~", {key(kDel)}},
      {"\x1b[5~", {key(kPgUp)}},
      {"\x1b[6~", {key(kPgDn)}},
      {"\x1b[5;5~", {key(kCtrlPgUp)}},
      {"\x1b[6;5~", {key(kCtrlPgDn)}},
      {"\x1b[1;5D", {key(kCtrlLeft)}},
      {"\x1b[1;5C", {key(kCtrlRight)}},
      {"\x1b[1;5H", {key(kCtrlHome)}},
      {"\x1b[1;5F", {key(kCtrlEnd)}},
      {"\x1b[1;6D", {key(kCtrlLeft)}},  // Ctrl+Shift: the table has Ctrl+Left
      {"\x1b[1;2A", {key(kUp)}},        // Shift+Up: no code of its own
      {"\x1b[1;3A", {key(kUp)}},
      {"\x1b[3;5~", {key(kDel)}},
      {"\x1b[1;69D", {key(kCtrlLeft)}},  // Caps Lock is no modifier
      {"\x1bOP", {key(f(1))}},
      {"\x1bOQ", {key(f(2))}},
      {"\x1bOR", {key(f(3))}},
      {"\x1bOS", {key(f(4))}},
      {"\x1b[11~", {key(f(1))}},
      {"\x1b[14~", {key(f(4))}},
      {"\x1b[15~", {key(f(5))}},
      {"\x1b[17~", {key(f(6))}},
      {"\x1b[21~", {key(f(10))}},
      {"\x1b[23~", {key(f(11))}},
      {"\x1b[24~", {key(f(12))}},
      {"\x1b[1;2P", {key(shift_f(1))}},
      {"\x1b[1;5R", {key(ctrl_f(3))}},
      {"\x1b[13;3~", {key(alt_f(3))}},
      {"\x1b[15;5~", {key(ctrl_f(5))}},
      {"\x1b[24;2~", {key(shift_f(12))}},
      {"\x1bO5P", {key(ctrl_f(1))}},
      {"\x1bO1;2Q", {key(shift_f(2))}},
      {"\x1b[Z", {key(kShiftTab)}},
      {"\x1bOM", {key(kEnter)}},
      {"\x1bO5M", {key(kCtrlEnter)}},
      {"\x1bOj", {key(kKeypadStar)}},
      {"\x1bOk", {key(kKeypadPlus)}},
      {"\x1bOm", {key(kKeypadMinus)}},
      {"\x1bO2m", {key(kShiftKeypadMinus)}},
      {"\x1bOq", {key('1')}},
      {"\x1bOn", {key('.')}},
      {"\x1bOo", {key('/')}},
      // Garbage and truncated input: swallowed whole, never as typed characters.
      {"\x1b[1;5", {}},
      {"\x1b[", {}},
      {"\x1bO5", {}},
      {"\x1b[24;80R", {}},
      {"\x1b[99~", {}},
      {"\x1b[1;9A", {}},  // Super+Up
      {"\x1b[?2026;2$y", {}},
      {"\x1b[>1;10;0c", {}},
      {"\x1b[1:2:3:4A", {}},
      {"\x1b[1;2;3;4;5A", {}},
      {"\x1b[5 q", {}},
      {"\x1bOz", {}},
      {"\x1b[5;5\x1b[A", {key(kUp)}},  // an ESC ends the broken sequence and starts a new one
      {"\x1b[1;5\x01", {key(ctrl('A'))}},
      {"\x1b[" + std::string(300, '1') + "~a", {key('a')}},  // overlong: dropped to its end
      {"\x1b[" + std::string(300, ';') + "\x01", {key(ctrl('A'))}},
  });
}

// Here the modifier is in the last byte instead of a parameter: ^ is Ctrl, $ is Shift and @ is
// both, so 11^ is Ctrl+F1 and 13$ is Shift+F3. Giving it in both places, as in 5;5^, yields no
// key.
TEST(KeyDecoder, Rxvt) {
  // By the general CSI grammar $ is an intermediate byte and the sequence would run on to the next
  // letter. The row 8$x pins that it ends at the $ here, so that the x is typed, while the mode
  // report 2026;2$y of the test above is still swallowed up to its y.
  expect_rows({
      {"\x1b[7~", {key(kHome)}},
      {"\x1b[8~", {key(kEnd)}},
      {"\x1b[5^", {key(kCtrlPgUp)}},
      {"\x1b[6^", {key(kCtrlPgDn)}},
      {"\x1b[7^", {key(kCtrlHome)}},
      {"\x1b[8^", {key(kCtrlEnd)}},
      {"\x1b[3$", {key(kDel)}},
      {"\x1b[2@", {key(kIns)}},
      {"\x1b[11^", {key(ctrl_f(1))}},
      {"\x1b[13$", {key(shift_f(3))}},
      {"\x1bOd", {key(kCtrlLeft)}},
      {"\x1bOc", {key(kCtrlRight)}},
      {"\x1bOa", {key(kUp)}},
      {"\x1b[a", {key(kUp)}},
      {"\x1b[d", {key(kLeft)}},
      {"\x1b[99^", {}},
      {"\x1b[5;5^", {}},
      {"\x1b[7", {}},
      {"\x1b[8$x", {key(kEnd), key('x')}},
  });
}

// st sends CSI 4 h, CSI P and, for Ctrl+End, CSI J while the keypad is in its normal mode, and
// the VT220 forms in application mode, which the program sets; its Ctrl+Home is Home's CSI H.
// The keypad in application mode (st, xterm, tmux): SS3 forms, and xterm's digits as digits.
TEST(KeyDecoder, StAndTheApplicationKeypad) {
  // Two short forms depend on having exactly the right parameters: CSI P is Del when bare but F1
  // with a parameter, and CSI 4 h is Ins, but not with another number, a second parameter or a ?
  // in front. The SS3 letters p to y stand for the digits 0 to 9, so y is '9'. Star, plus and
  // minus keep keypad codes of their own, while the digits and the other signs arrive as ordinary
  // characters.
  expect_rows({
      {"\x1b[4h", {key(kIns)}},
      {"\x1b[4l", {key(kIns)}},  // Shift+Ins
      {"\x1b[P", {key(kDel)}},
      {"\x1b\x1b[P", {key(kDel)}},  // Alt+Del
      {"\x1b[H", {key(kHome)}},
      {"\x1b[J", {}},
      {"\x1b[2~", {key(kIns)}},
      {"\x1b[3~", {key(kDel)}},
      {"\x1b[2;5~", {key(kIns)}},
      {"\x1b[3;5~", {key(kDel)}},
      {"\x1b[1;5H", {key(kCtrlHome)}},
      {"\x1b[1;5F", {key(kCtrlEnd)}},
      {"\x1b[1P", {key(f(1))}},  // with a parameter, still F1
      {"\x1b[1;2P", {key(shift_f(1))}},
      {"\x1bOP", {key(f(1))}},
      {"\x1b[2h", {}},
      {"\x1b[4;5h", {}},
      {"\x1b[?4h", {}},
      {"\x1bOp", {key('0')}},
      {"\x1bOy", {key('9')}},
      {"\x1bOn", {key('.')}},
      {"\x1bOl", {key(',')}},
      {"\x1bOo", {key('/')}},
      {"\x1bOX", {key('=')}},
      {"\x1bOj", {key(kKeypadStar)}},
      {"\x1bOm", {key(kKeypadMinus)}},
      {"\x1bOk", {key(kKeypadPlus)}},
      {"\x1bOM", {key(kEnter)}},
      {"\x1bO5M", {key(kCtrlEnter)}},
      {"1", {key('1')}},
  });
}

// In kitty's protocol CSI P is F1; the other forms mean what they mean elsewhere.
TEST(KeyDecoder, CsiPIsF1InKittysProtocol) {
  // The first row is the one whose meaning the flag changes: the same bytes are Del in the test
  // above. Del stays reachable through CSI 3~ and, for the keypad, through 57426.
  expect_rows(
      {
          {"\x1b[P", {key(f(1))}},
          {"\x1b[1;2P", {key(shift_f(1))}},
          {"\x1b[1;5P", {key(ctrl_f(1))}},
          {"\x1b[Q", {key(f(2))}},
          {"\x1b[3~", {key(kDel)}},
          {"\x1b[2~", {key(kIns)}},
          {"\x1b[57426u", {key(kDel)}},
          {"\x1b[57399u", {key('0')}},
      },
      true);
}

TEST(KeyDecoder, LinuxConsole) {
  // The second [ lies in the range of CSI final bytes, so a decoder that stopped there would type
  // the letter after it. One more byte has to be taken: [[A is F1, the unknown [[Z vanishes whole,
  // and an ESC in that place starts a new sequence.
  expect_rows({
      {"\x1b[[A", {key(f(1))}},
      {"\x1b[[B", {key(f(2))}},
      {"\x1b[[C", {key(f(3))}},
      {"\x1b[[D", {key(f(4))}},
      {"\x1b[[E", {key(f(5))}},
      {"\x1b[1~", {key(kHome)}},
      {"\x1b[4~", {key(kEnd)}},
      {"\x1b\t", {key(kShiftTab)}},
      {"\x1b[G", {}},
      {"\x1b[[", {}},
      {"\x1b[[Z", {}},
      {"\x1b[[\x1b[B", {key(kDown)}},
  });
}

// The form is CSI code ; modifiers u, with the modifier sum of the legacy keys and optional fields
// after a colon. In 97;5:1 the 1 is a key press and counts; in 97;5:3 the 3 is a release and must
// give nothing, or the key would act twice. In 97:65;2 the second code is the shifted letter,
// hence 'A'.
TEST(KeyDecoder, KittyCsiU) {
  // Ctrl beats Alt: 97;7 is 1 + 2 + 4 and gives Ctrl+A. Ctrl+S (115) and Ctrl+X (120) share the
  // codes of Ctrl+Enter and Ctrl+Esc, just as the bytes 0x13 and 0x18 do. The refused numbers sit
  // at the edges of Unicode: 1114112 is 0x110000, one past the last code point, and 55296 is
  // 0xD800, the first surrogate. 99999999999 does not fit in 32 bits, so parsing must cope with a
  // number too large for an int.
  expect_rows({
      {"\x1b[27u", {key(kEsc)}},
      {"\x1b[27;2u", {key(kShiftEsc)}},
      {"\x1b[27;5u", {key(kCtrlEsc)}},
      {"\x1b[13;2u", {key(kShiftEnter)}},
      {"\x1b[13;5u", {key(kCtrlEnter)}},
      {"\x1b[57414u", {key(kEnter)}},
      {"\x1b[57414;5u", {key(kCtrlEnter)}},
      {"\x1b[127;2u", {key(kShiftBackspace)}},
      {"\x1b[127;5u", {key(kCtrlBackspace)}},
      {"\x1b[9;2u", {key(kShiftTab)}},
      {"\x1b[9;5u", {key(kTab)}},
      {"\x1b[32;5u", {key(kCtrlSpace)}},
      {"\x1b[32;2u", {key(kShiftSpace)}},
      {"\x1b[97;5u", {key(ctrl('A'))}},
      {"\x1b[97;6u", {key(ctrl('A'))}},
      {"\x1b[113;5u", {key(kCtrlQ)}},
      {"\x1b[115;5u", {key(kCtrlEnter)}},
      {"\x1b[120;5u", {key(kCtrlEsc)}},
      {"\x1b[115;7u", {key(kCtrlEnter)}},
      {"\x1b[97;3u", {key(alt('A'))}},
      {"\x1b[97;4u", {key(alt('A'))}},
      {"\x1b[49;3u", {key(alt('1'))}},
      {"\x1b[97;7u", {key(ctrl('A'))}},
      {"\x1b[91;5u", {key(ctrl('['))}},
      {"\x1b[45;5u", {key(ctrl('-'))}},
      {"\x1b[97;69u", {key(ctrl('A'))}},
      {"\x1b[97;5:1u", {key(ctrl('A'))}},
      {"\x1b[97:65;2u", {key('A')}},
      {"\x1b[233u", {key(0x82)}},
      {"\x1b[57399u", {key('0')}},
      {"\x1b[57408u", {key('9')}},
      {"\x1b[57409u", {key('.')}},
      {"\x1b[57411u", {key(kKeypadStar)}},
      {"\x1b[57412u", {key(kKeypadMinus)}},
      {"\x1b[57412;2u", {key(kShiftKeypadMinus)}},
      {"\x1b[57413;2u", {key(kShiftKeypadPlus)}},
      {"\x1b[57417;5u", {key(kCtrlLeft)}},
      {"\x1b[57421;5u", {key(kCtrlPgUp)}},
      {"\x1b[57426u", {key(kDel)}},
      {"\x1b[?1u", {{Input::Kind::kKittyFlags, 1}}},
      {"\x1b[?0u", {{Input::Kind::kKittyFlags, 0}}},
      {"\x1b[?62;22c", {{Input::Kind::kDeviceAttributes, 0}}},
      // No key of the program, malformed or truncated.
      {"\x1b[49;5u", {}},    // Ctrl+1 has no code, as on the PC
      {"\x1b[97;5:3u", {}},  // a key release
      {"\x1b[97;9u", {}},    // Super+a
      {"\x1b[57427u", {}},   // keypad Begin
      {"\x1b[57441u", {}},   // left Shift alone
      {"\x1b[57376u", {}},   // F13
      {"\x1b[1114112u", {}},
      {"\x1b[55296u", {}},
      {"\x1b[u", {}},
      {"\x1b[97;5", {}},
      {"\x1b[97;5;1;2;3u", {}},
      {"\x1b[99999999999u", {}},
  });
}

// These come as CSI 27 ; modifiers ; code ~ and share the ~ with the numbered keys, so the leading
// 27 together with three parameters tells them apart; 27;5~ with just two is no key. The code may
// be the shifted letter: 27;6;83 is Ctrl+Shift+S and gives the same key as 115 with Ctrl.
TEST(KeyDecoder, ModifyOtherKeys) {
  expect_rows({
      {"\x1b[27;5;13~", {key(kCtrlEnter)}},
      {"\x1b[27;2;13~", {key(kShiftEnter)}},
      {"\x1b[27;5;27~", {key(kCtrlEsc)}},
      {"\x1b[27;2;9~", {key(kShiftTab)}},
      {"\x1b[27;5;97~", {key(ctrl('A'))}},
      {"\x1b[27;3;97~", {key(alt('A'))}},
      {"\x1b[27;5;115~", {key(kCtrlEnter)}},
      {"\x1b[27;5;120~", {key(kCtrlEsc)}},
      {"\x1b[27;6;83~", {key(kCtrlEnter)}},
      {"\x1b[27;5;32~", {key(kCtrlSpace)}},
      {"\x1b[27;2;32~", {key(kShiftSpace)}},
      {"\x1b[27;5;127~", {key(kCtrlBackspace)}},
      {"\x1b[27;3;45~", {key(alt('-'))}},
      {"\x1b[27;3;61~", {key(alt('='))}},
      {"\x1b[27;5;50~", {key(ctrl('2'))}},
      {"\x1b[27;5;54~", {key(ctrl('6'))}},
      {"\x1b[27;5;92~", {key(ctrl('\\'))}},
      {"\x1b[27;5~", {}},
      {"\x1b[27;5;0~", {}},
      {"\x1b[27;5;13", {}},
      {"\x1b[27;5;57441~", {}},
  });
}

// Some literals are split after \x1b because a hex escape takes in the hex digits that follow:
// \x1ba would be read as the single escape 0x1BA. A z or a - needs no split.
TEST(KeyDecoder, AltAsEscPrefix) {
  // ESC O also begins the SS3 sequences, so it becomes Alt+O when nothing follows in time. Two
  // ESCs before [A are an Alt prefix and give one Up, but before x they are an Esc and then Alt+X.
  // Where Alt has no code, as with ! or an accented letter, the character is swallowed with its
  // ESC, so that it is not typed without the Alt.
  expect_rows({
      {"\x1b"
       "a",
       {key(alt('A'))}},
      {"\x1b"
       "A",
       {key(alt('A'))}},
      {"\x1bz", {key(alt('Z'))}},
      {"\x1b"
       "0",
       {key(alt('0'))}},
      {"\x1b"
       "9",
       {key(alt('9'))}},
      {"\x1b-", {key(alt('-'))}},
      {"\x1b=", {key(alt('='))}},
      {"\x1bO", {key(alt('O'))}},
      {"\x1b\r", {key(kEnter)}},
      {"\x1b\x7f", {key(kBackspace)}},
      {"\x1b\x11", {key(kCtrlQ)}},  // Ctrl+Alt+Q: Ctrl wins
      {"\x1b\x1b[A", {key(kUp)}},
      {"\x1b\x1b[1;5D", {key(kCtrlLeft)}},
      {"\x1b\x1b", {key(kEsc), key(kEsc)}},
      {"\x1b\x1bx", {key(kEsc), key(alt('X'))}},
      {"\x1b\x1bO", {key(kEsc), key(alt('O'))}},
      {"\x1b!", {}},
      {"\x1b\xc3\xa9", {}},
      {"\x1b\xff", {}},
      {"\x1b\xc3", {}},
  });
}

TEST(KeyDecoder, ControlBytes) {
  // Bytes 1 to 26 are Ctrl with a letter, 0x01 being 'A' minus 64, but several are taken by other
  // keys: 0x08 is Backspace, 0x09 Tab, 0x0A and 0x0D Enter. CR and LF in a row stay two Enters;
  // they are not merged into one. The first row uses std::string(1, '\0') because the literal
  // would give an empty string.
  expect_rows({
      {std::string(1, '\0'), {key(kCtrlSpace)}},
      {"\x01", {key(ctrl('A'))}},
      {"\x03", {key(ctrl('C'))}},
      {"\x08", {key(kBackspace)}},
      {"\t", {key(kTab)}},
      {"\n", {key(kEnter)}},
      {"\r", {key(kEnter)}},
      {"\x11", {key(kCtrlQ)}},
      {"\x13", {key(kCtrlEnter)}},
      {"\x18", {key(kCtrlEsc)}},
      {"\x1a", {key(ctrl('Z'))}},
      {"\x1c", {key(ctrl('\\'))}},
      {"\x1d", {key(ctrl(']'))}},
      {"\x1e", {key(ctrl('6'))}},
      {"\x1f", {key(ctrl('-'))}},
      {"\x7f", {key(kBackspace)}},
      {"\x1b", {key(kEsc)}},
      {"\r\n\t", {key(kEnter), key(kEnter), key(kTab)}},
  });
}

// Typed text arrives as code page 437 bytes, so U+00E9 becomes 0x82. The house U+2302 is the
// character 0x7F, although the raw byte 0x7F is Backspace. Broken UTF-8 is dropped without a beep,
// but the valid byte that shows the break is kept: C3 followed by ( types the parenthesis.
TEST(KeyDecoder, Utf8TextAndPaste) {
  // Inside a paste an ESC starts no key: it is dropped and the rest is text, so ESC [A types [ and
  // A. A terminator that breaks off must give back what was held while matching it: ESC [20 yields
  // [, 2 and 0, and the real end marker after it still closes the paste. The Enter following the
  // marker then works as a key again.
  expect_rows({
      {"a", {key('a')}},
      {"Zz ~", {key('Z'), key('z'), key(' '), key('~')}},
      {"\xc3\xa9", {key(0x82)}},
      {"\xc2\xbd", {key(0xAB)}},
      {"\xc3\x9f", {key(0xE1)}},
      {"\xce\xb2", {key(0xE1)}},  // Greek beta, read as sharp s
      {"\xe2\x96\x91", {key(0xB0)}},
      {"\xe2\x8c\x82", {key(0x7F)}},
      {"\xc2\xa0", {key(0xFF)}},
      {"\xe2\x82\xac", {beep(0x20AC)}},  // the euro sign has no code page 437 form
      {"\xe2\x98\xba", {beep(0x263A)}},  // the smiley's byte 0x01 is no typed character
      {"\xc2\x85", {beep(0x85)}},        // a C1 control as UTF-8
      {"\xf0\x9f\x98\x80x", {beep(0x1F600), key('x')}},
      {"\xff", {}},
      {"\xc3", {}},
      {"\xc3(", {key('(')}},
      {"\xc0\xaf", {}},
      {"\xed\xa0\x80", {}},
      {"\xe2\x82"
       "a",
       {key('a')}},
      {"\x80\x80"
       "b",
       {key('b')}},
      // Bracketed paste: printable text as characters; controls dropped.
      {"\x1b[200~ab\r\ncd\x1b[201~", {key('a'), key('b'), key('c'), key('d')}},
      {"\x1b[200~\xc3\xa9\xe2\x82\xac\x1b[201~", {key(0x82), beep(0x20AC)}},
      {"\x1b[200~\t\x1b\x7f\x01\x1b[201~\r", {key(kEnter)}},
      {"\x1b[200~\x1b[A\x1b[201~", {key('['), key('A')}},
      {"\x1b[200~x\x1b[20\x1b[201~y", {key('x'), key('['), key('2'), key('0'), key('y')}},
      {"\x1b[201~", {}},
      {"\x1b[200~", {}},
  });
}

// The lone Esc and other unfinished input, with a fed clock.
// What the decoder delivers for U+00A0 (255) is a typed character like the others, for every
// field and list alike.
TEST(KeyCodes, TypedCharactersAreTheCodes32To255) {
  // The rows stand on both sides of each bound, 31 and 32, 255 and 256. The codes of Enter and
  // Ctrl+Q must lie outside the range, or a field would take those keys for text.
  const std::pair<int, bool> rows[] = {
      {31, false}, {32, true},   {'a', true}, {0x7F, true},          {254, true},
      {255, true}, {256, false}, {0, false},  {keys::kEnter, false}, {keys::kCtrlQ, false},
  };
  for (auto [code, typed] : rows) EXPECT_EQ(keys::is_character(code), typed) << code;
}

TEST(KeyDecoder, LoneEscResolvesAfterItsTimeout) {
  KeyDecoder d;
  d.feed("\x1b", 1000);
  EXPECT_FALSE(d.next(1000));
  EXPECT_EQ(d.deadline(), 1000 + KeyDecoder::kEscTimeoutMs);
  // The literals 1049 and 1050 go with a timeout of 50 ms and have to follow if kEscTimeoutMs
  // changes. The deadline itself already counts as passed: nothing comes one millisecond before
  // it, and Esc comes exactly on it.
  EXPECT_FALSE(d.next(1049));
  EXPECT_EQ(d.next(1050), key(keys::kEsc));
  EXPECT_FALSE(d.deadline());
  d.feed("a", 1060);  // after the Esc was taken: a plain character
  EXPECT_EQ(d.next(1060), key('a'));
}

TEST(KeyDecoder, BytesWithinTheEscTimeoutJoinTheSequence) {
  KeyDecoder d;
  d.feed("\x1b", 0);
  EXPECT_FALSE(d.next(30));
  d.feed("[1;5", 40);
  // 95 lies beyond 40 + 50, when a lone ESC would have resolved. The next check shows that the
  // wait runs from the latest bytes, fed at 40, and not from the ESC at 0.
  EXPECT_FALSE(d.next(95));  // a started CSI waits longer than a lone ESC
  EXPECT_EQ(d.deadline(), 40 + KeyDecoder::kSequenceTimeoutMs);
  d.feed("D", 300);
  EXPECT_EQ(d.next(300), key(keys::kCtrlLeft));

  // The x comes 20 ms after the ESC and completes Alt+X at once, with no wait. The check at 1000
  // makes sure the ESC is used up and does not turn into an Esc later.
  d.feed("\x1b", 400);
  d.feed("x", 420);
  EXPECT_EQ(d.next(420), key(keys::alt('X')));
  EXPECT_FALSE(d.next(1000));
}

TEST(KeyDecoder, KittyEscNeedsNoTimeout) {
  KeyDecoder d;
  // A complete CSI 27 u cannot be the start of something longer, so both keys are ready at time 0,
  // though they came in one feed.
  d.feed("\x1b[27u\x1b[27u", 0);
  EXPECT_EQ(d.next(0), key(keys::kEsc));
  EXPECT_EQ(d.next(0), key(keys::kEsc));
  EXPECT_FALSE(d.deadline());
}

TEST(KeyDecoder, UnfinishedSequenceIsDroppedAndLaterKeysCome) {
  KeyDecoder d;
  d.feed("\x1b[1;5", 0);
  EXPECT_FALSE(d.next(KeyDecoder::kSequenceTimeoutMs - 1));
  // Both calls return nothing, before the timeout and on it, so their results cannot show that the
  // sequence was dropped; the missing deadline on the next line does.
  EXPECT_FALSE(d.next(KeyDecoder::kSequenceTimeoutMs));
  EXPECT_FALSE(d.deadline());
  d.feed("D", 600);  // too late to finish it: a plain character
  EXPECT_EQ(d.next(600), key('D'));
}

TEST(KeyDecoder, PasteThatNeverEndsIsClosedWhenIdle) {
  KeyDecoder d;
  d.feed("\x1b[200~ab", 0);
  EXPECT_EQ(d.next(0), key('a'));
  EXPECT_EQ(d.next(0), key('b'));
  // The idle time runs from the last bytes fed, here at 0. Taking the keys out does not end the
  // paste, so the deadline stays until the end marker or the timeout.
  EXPECT_EQ(d.deadline(), KeyDecoder::kPasteIdleTimeoutMs);
  d.feed("\r", 100);  // still inside the paste: dropped
  EXPECT_FALSE(d.next(100));
  // The Enter fed at 100 was dropped, yet it restarted the idle time, so the paste closes at 100
  // plus the timeout. The same byte fed at 700 then counts as a key, which proves the paste is
  // over.
  EXPECT_FALSE(d.next(100 + KeyDecoder::kPasteIdleTimeoutMs));
  EXPECT_FALSE(d.deadline());
  d.feed("\r", 700);
  EXPECT_EQ(d.next(700), key(keys::kEnter));
}

// Answers to the modes' queries count while start-up awaits them; later ones are swallowed.
TEST(KeyDecoder, ModeReportsOnlyWhileAwaited) {
  KeyDecoder d;
  d.await_mode_reports(true);
  // A report has the form CSI ? mode ; state $ y, and the state lands in the third field of the
  // input. The x between two reports must keep its place in the order.
  d.feed("\x1b[?1036;1$y\x1b[?66;2$yx\x1b[?2004;0$y\x1b[?62c", 0);
  std::vector<Input> got;
  while (auto in = d.next(0)) got.push_back(*in);
  EXPECT_EQ(got, (std::vector<Input>{{Input::Kind::kModeReport, 1036, 1},
                                     {Input::Kind::kModeReport, 66, 2},
                                     key('x'),
                                     {Input::Kind::kModeReport, 2004, 0},
                                     {Input::Kind::kDeviceAttributes, 0}}));
  d.await_mode_reports(false);
  // In the first report the first y is its final byte and the second is typed text, so swallowing
  // has to stop exactly there. The second report lacks a state and is swallowed as well.
  d.feed("\x1b[?1036;2$yy\x1b[?1036$y", 0);
  got.clear();
  while (auto in = d.next(0)) got.push_back(*in);
  EXPECT_EQ(got, std::vector<Input>{key('y')});
}

TEST(KeyDecoder, RepliesAndKeysInterleave) {
  KeyDecoder d;
  // Mode reports are not awaited here, yet kitty's flags and the device attributes still come
  // through: that switch does not govern them. They share one queue with the keys, in the order of
  // the bytes, so a key typed between two replies is neither lost nor moved.
  d.feed(
      "x\x1b[?1u"
      "y\x1b[?62c"
      "z",
      0);
  std::vector<Input> got;
  while (auto in = d.next(0)) got.push_back(*in);
  EXPECT_EQ(got, (std::vector<Input>{key('x'),
                                     {Input::Kind::kKittyFlags, 1},
                                     key('y'),
                                     {Input::Kind::kDeviceAttributes, 0},
                                     key('z')}));
}

}  // namespace
}  // namespace talveron::terminal
