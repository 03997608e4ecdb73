/*
 * Checks the code page 437 conversions to and from Unicode, strict UTF-8 decoding and the plain
 * ASCII fallback. Loops over the 256 byte values test what must hold for the whole page, while
 * tables hold chosen cases such as aliases and refusals. The tests share no state, so their order
 * does not matter.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace talveron::cp437 {
namespace {

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t u = to_unicode(static_cast<std::uint8_t>(b));
    // insert() reports false for a character already in the set, so two bytes sharing one
    // character fail here, before the way back is tried.
    EXPECT_TRUE(seen.insert(u).second) << "byte " << b;
    auto back = from_unicode(u);
    ASSERT_TRUE(back.has_value()) << "byte " << b;
    EXPECT_EQ(*back, b);
  }
}

TEST(Cp437, GlyphsAndAliases) {
  // from_unicode accepts more than to_unicode gives back: beta 0x03B2 and sharp s 0x00DF both
  // become 0xE1. U+0080 has no form, so a code point is not simply taken as the byte of the same
  // number.
  struct Case {
    char32_t in;
    int out;  // -1: no form
  } cases[] = {
      {U'A', 'A'},    {0x263A, 0x01}, {0x01, 0x01}, {0x2302, 0x7F}, {0x2550, 0xCD}, {0x00A0, 0xFF},
      {0x03B2, 0xE1}, {0x00DF, 0xE1}, {0x0080, -1}, {0x20AC, -1},   {0x1F600, -1},
  };
  for (const auto& c : cases) {
    auto got = from_unicode(c.in);
    if (c.out < 0) {
      EXPECT_FALSE(got.has_value()) << std::hex << static_cast<int>(c.in);
    } else {
      ASSERT_TRUE(got.has_value()) << std::hex << static_cast<int>(c.in);
      EXPECT_EQ(*got, c.out);
    }
  }
}

TEST(Cp437, Utf8DecodeRejectsMalformedInput) {
  struct Case {
    std::string bytes;
    bool ok;
    char32_t ch;
    std::size_t next;
  } cases[] = {
      {"a", true, U'a', 1},
      {"\xC3\xA9", true, 0xE9, 2},
      {"\xE2\x95\x90", true, 0x2550, 3},
      {"\xF0\x9F\x98\x80", true, 0x1F600, 4},
      {"\xC3", false, 0, 1},          // truncated
      {"\xC0\xAF", false, 0, 2},      // overlong
      {"\xED\xA0\x80", false, 0, 3},  // surrogate
      {"\xFF", false, 0, 1},
      {"\x80", false, 0, 1},
  };
  for (const auto& c : cases) {
    // pos moves on failure too, past the bytes judged bad, so that a decoding loop gets on: the
    // overlong C0 AF leaves it at 2.
    std::size_t pos = 0;
    auto got = decode_utf8(c.bytes, pos);
    EXPECT_EQ(got.has_value(), c.ok) << c.bytes;
    if (c.ok) {
      EXPECT_EQ(*got, c.ch);
    }
    EXPECT_EQ(pos, c.next) << c.bytes;
  }
  // The length 3 keeps the zero byte in the view; it comes out as one NUL after two three-byte
  // characters.
  EXPECT_EQ(to_utf8(std::string_view("\xC9\xCD\x00", 3)),
            std::string("\xE2\x95\x94\xE2\x95\x90", 6) + '\0');
}

// Each byte's ASCII stand-in is printable ASCII; printable ASCII stands for itself.
TEST(Cp437, AsciiStandIns) {
  for (int b = 0; b < 256; ++b) {
    const char a = to_ascii(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(a >= 0x20 && a <= 0x7E) << "byte " << b;
    if (b >= 0x20 && b <= 0x7E) {
      EXPECT_EQ(a, b);
    }
  }
  struct Case {
    std::uint8_t byte;
    char ascii;
  } cases[] = {
      {0xC9, '+'}, {0xBB, '+'}, {0xC5, '+'}, {0xCA, '+'}, {0xB6, '+'},  // corners and junctions
      {0xCD, '='}, {0xC4, '-'}, {0xBA, '|'}, {0xB3, '|'},               // lines
      {0xB0, '.'}, {0xB1, ':'}, {0xB2, '#'}, {0xDB, '#'},               // shades, full block
      {0x80, 'C'}, {0x82, 'e'}, {0x8E, 'A'}, {0xA4, 'n'}, {0xA5, 'N'},  // accented letters
      {0xE1, 's'}, {0xE0, 'a'}, {0x9C, 'L'},                            // sharp s, alpha, pound
      {0x00, ' '}, {0xFF, ' '},                                         // the blanks
      {0x01, '?'}, {0x7F, '?'}, {0xF1, '?'}, {0xFE, '?'},               // no letter near
  };
  // int{c.byte} makes a failure print a number, where a uint8_t would be streamed as a character.
  for (const Case& c : cases) EXPECT_EQ(to_ascii(c.byte), c.ascii) << "byte " << int{c.byte};
}

}  // namespace
}  // namespace talveron::cp437
