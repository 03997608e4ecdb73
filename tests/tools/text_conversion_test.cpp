/*
 * Checks text passing between UTF-8 and code page 437 in both directions, mostly from tables of
 * cases. The strict conversion returns a message when a character has no code page form, while the
 * nearest-form one substitutes and reports what it replaced; both refuse malformed UTF-8. Stored
 * fields go back to UTF-8 without their trailing blanks, and the last test chains the two
 * directions byte by byte.
 */
#include "tools/talveron-db/text_conversion.h"

#include <gtest/gtest.h>

namespace talveron::dbtool {
namespace {

TEST(TextConversion, Utf8ToCodePage437) {
  struct Case {
    std::string utf8;
    std::string cp437;    // when it converts
    // Empty selects the success branch below; otherwise only this part is looked for, so the rest
    // of the message is not checked.
    std::string problem;  // part of the message otherwise
  } cases[] = {
      {"Austin", "Austin", ""},
      {"Ca\xC3\xB1on City", "Ca\xA4on City", ""},  // n with tilde
      {"\xE2\x98\xBA\x01", "\x01\x01", ""},        // the smiley and its control byte
      {"\xE2\x95\x90", "\xCD", ""},                // box drawing
      {"Euro \xE2\x82\xAC", "", "U+20AC (\xE2\x82\xAC) has no code page 437 form"},
      {"\xF0\x9F\x98\x80", "", "U+1F600"},
      {"bad \xC3", "", "malformed UTF-8 (byte 0xC3)"},
      {"\xC0\xAF", "", "malformed UTF-8"},      // overlong
      {"\xED\xA0\x80", "", "malformed UTF-8"},  // surrogate
  };
  for (const auto& c : cases) {
    // Starts filled, so a conversion that appended to its output instead of replacing it would
    // fail the comparison.
    std::string out = "left over";
    std::optional<std::string> problem = utf8_to_cp437(c.utf8, out);
    if (c.problem.empty()) {
      EXPECT_FALSE(problem) << c.utf8 << ": " << *problem;
      EXPECT_EQ(out, c.cp437) << c.utf8;
    } else {
      // Ends the test when no message came, since the next line dereferences it.
      ASSERT_TRUE(problem) << c.utf8;
      EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
    }
  }
}

// Characters code page 437 lacks are written in their nearest form, each distinct one named once.
TEST(TextConversion, NearestFormOfWhatCodePage437Lacks) {
  struct Case {
    const char* name;
    // Literals are split where a hex digit follows an escape: \xBB directly before "anae" would
    // take the a into the escape.
    std::string utf8;
    std::string cp437;
    // The replacement text is UTF-8 while cp437 holds code page bytes: U+01D8 is listed with C3
    // BC, the u with diaeresis, but written as the single byte 81.
    std::vector<Replacement> replaced;
  } cases[] = {
      {"nothing to replace", "Ca\xC3\xB1on", "Ca\xA4on", {}},
      {"a with macron, twice", "H\xC4\x81l\xC4\x81wa", "Halawa", {{0x0101, "a"}}},
      {"capital A with acute", "\xC3\x81guila", "Aguila", {{0x00C1, "A"}}},
      {"the okina",
       "Wai\xCA\xBB"
       "anae",
       "Wai'anae",
       {{0x02BB, "'"}}},
      {"dezh has no nearest form", "\xCA\xA4", "?", {{0x02A4, "?"}}},
      {"the euro sign", "5 \xE2\x82\xAC", "5 ?", {{0x20AC, "?"}}},
      {"a mark joins its letter", "Cafe\xCC\x81", "Caf\x82", {}},
      {"a mark without such a letter is left out", "Ha\xCC\x84lawa", "Halawa", {{0x0304, ""}}},
      {"a mark at the start is left out",
       "\xCC\x81"
       "a",
       "a",
       {{0x0301, ""}}},
      {"one of two marks stays: u with diaeresis and acute",
       "\xC7\x98",
       "\x81",
       {{0x01D8, "\xC3\xBC"}}},
      {"one of two marks stays: e with circumflex and dot below",
       "\xE1\xBB\x87",
       "\x88",
       {{0x1EC7, "\xC3\xAA"}}},
      {"stroke and acute",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "L\xA2"
       "dz",
       {{0x0141, "L"}, {0x017A, "z"}}},
      {"typographic quotes and dashes",
       "\xE2\x80\x9Cx\xE2\x80\x9D \xE2\x80\x93 it\xE2\x80\x99s",
       "\"x\" - it's",
       {{0x201C, "\""}, {0x201D, "\""}, {0x2013, "-"}, {0x2019, "'"}}},
  };
  for (const auto& c : cases) {
    std::string out = "left over";
    std::vector<Replacement> replaced = {{'x', "x"}};
    EXPECT_FALSE(utf8_to_nearest_cp437(c.utf8, out, replaced)) << c.name;
    EXPECT_EQ(out, c.cp437) << c.name;
    EXPECT_EQ(replaced, c.replaced) << c.name;
  }
  std::string out;
  std::vector<Replacement> replaced;
  EXPECT_EQ(utf8_to_nearest_cp437("bad \xC3", out, replaced), "malformed UTF-8 (byte 0xC3)");
}

TEST(TextConversion, StoredFieldToUtf8DropsTrailingBlanksOnly) {
  EXPECT_EQ(cp437_field_to_utf8("  San Jose   "), "  San Jose");
  EXPECT_EQ(cp437_field_to_utf8("     "), "");
  EXPECT_EQ(cp437_field_to_utf8("Ca\xA4on\x01"), "Ca\xC3\xB1on\xE2\x98\xBA");
}

TEST(TextConversion, ExcerptCutsBetweenCharacters) {
  // The limit counts characters, not bytes, and the dots come on top of it: "abcd" gives "abc...",
  // six characters long.
  struct Case {
    std::string utf8;
    std::string excerpt;  // of at most 3 characters
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"abcd", "abc..."},
      {"a\xC3\xB1\xE2\x82\xAC", "a\xC3\xB1\xE2\x82\xAC"},  // 3 characters in 6 bytes
      {"a\xC3\xB1\xE2\x82\xAC!", "a\xC3\xB1\xE2\x82\xAC..."},
      {"ab\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "ab\xF0\x9F\x98\x80..."},  // 4-byte characters
  };
  for (const auto& c : cases) EXPECT_EQ(excerpt(c.utf8, 3), c.excerpt) << c.utf8;
}

TEST(TextConversion, EveryByteRoundTrips) {
  for (int b = 1; b < 256; ++b) {
    // A lone blank is a trailing blank, so it comes back as an empty field and cannot round-trip.
    if (b == ' ') continue;
    std::string field(1, static_cast<char>(b)), back;
    EXPECT_FALSE(utf8_to_cp437(cp437_field_to_utf8(field), back)) << b;
    EXPECT_EQ(back, field) << b;
  }
}

}  // namespace
}  // namespace talveron::dbtool
