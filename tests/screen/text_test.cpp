// The text helpers every procedure uses.

#include "screen/text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace talveron::text {
namespace {

TEST(TextTest, CenterPlacesTheOddBlankOnTheLeft) {
  struct Case {
    std::string_view in;
    int length;
    std::string out;  // owns its text: some expected values are built here
  };
  const Case cases[] = {
      {"AB", 5, "  AB "},       // (5 - 2 + 1) / 2 = 2 blanks in front
      {"ABC", 6, "  ABC "},     // odd blank to the left
      {"  AB  ", 4, " AB "},    // leading and trailing blanks do not count
      {"ABCDEF", 4, "ABCDEF"},  // a text longer than the field keeps its length
      {"    ", 3, "   "},       // all blank comes back blank
      {"", 2, "  "},
      {"REBUILDING KEY FILES FOR TALVERON.DAT", 80,
       std::string(22, ' ') + "REBUILDING KEY FILES FOR TALVERON.DAT" + std::string(21, ' ')},
  };
  for (const Case& c : cases) EXPECT_EQ(center(c.in, c.length), c.out) << "center(" << c.in << ")";
}

TEST(TextTest, SubPadsPastTheEnd) {
  EXPECT_EQ(sub("ABCDE", 2, 3), "BCD");
  EXPECT_EQ(sub("ABCDE", 2), "B");
  EXPECT_EQ(sub("ABC", 3, 4), "C   ");
  EXPECT_EQ(sub("ABC", 7, 2), "  ");
  EXPECT_EQ(sub("ABC", 1, 0), "");
  EXPECT_EQ(sub("ABC", 0, 2), " A");
}

TEST(TextTest, ClipChrAndConcat) {
  EXPECT_EQ(clip("ABC   "), "ABC");
  EXPECT_EQ(clip("  A B "), "  A B");
  EXPECT_EQ(clip("    "), "");
  EXPECT_EQ(chr(0xCD), "\xCD");
  EXPECT_EQ(chr(65), "A");
  const std::string long_text(200, 'x');
  EXPECT_EQ(concat({"ab", "cd"}), "abcd");
  EXPECT_EQ(concat({long_text, long_text}).size(), 255u);
}

TEST(TextTest, StoringCutsOrPads) {
  std::array<char, 5> field{};
  store(field, "AB");
  EXPECT_EQ(view(field), "AB   ");
  store(field, "ABCDEFG");
  EXPECT_EQ(view(field), "ABCDE");
  EXPECT_EQ(fit("ABC", 5), "ABC  ");
  EXPECT_EQ(fit("ABCDEF", 2), "AB");
}

TEST(TextTest, ComparisonIgnoresTrailingBlanksAndKeepsCase) {
  struct Case {
    std::string_view a;
    std::string_view b;
    int sign;
  };
  const Case cases[] = {
      {"ABC", "ABC   ", 0},  // trailing blanks never matter
      {"", "    ", 0},      {"ABC", "ABD", -1},
      {"abc", "ABC", 1},    // case differs: lower case sorts after
      {"AB", "AB\x01", 1},  // a character below the blank makes the longer text smaller
      {"AB", "ABA", -1},    {"AB\xE9", "AB~", 1},  // codes compare unsigned
  };
  for (const Case& c : cases) {
    const int got = compare(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << "'" << c.a << "' vs '" << c.b << "'";
    const int back = compare(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign);
  }
  EXPECT_TRUE(equal("CA", "CA "));
}

}  // namespace
}  // namespace talveron::text
