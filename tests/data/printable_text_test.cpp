// Values quoted in messages: every control character a terminal would act on is written out,
// and every other character is left as it is.
#include "data/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace talveron::data {
namespace {

TEST(Printable, EscapesEveryControlAndKeepsEveryCharacter) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"San Jos\xC3\xA9 H\xC4\x81l\xC4\x81wa \xE2\x82\xAC \xF0\x9F\x98\x80",
       "San Jos\xC3\xA9 H\xC4\x81l\xC4\x81wa \xE2\x82\xAC \xF0\x9F\x98\x80"},
      // The window retitled and the screen cleared, were it written as it is.
      {"\x1b]0;pwned\x07\x1b[2J", "\\e]0;pwned\\x07\\e[2J"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\t\n\r\x08\x1f\x7f", "\\t\\n\\r\\x08\\x1f\\x7f"},
      // The C1 controls as characters, CSI among them; the character after them is kept.
      {"\xC2\x9B"
       "2J\xC2\x80\xC2\x9F\xC2\xA0",
       "\\u009b2J\\u0080\\u009f\xC2\xA0"},
      // Bytes that are no UTF-8 character: a lone 0x9B (CSI on an 8-bit terminal), a cut
      // character, an overlong ESC, a surrogate, a value above U+10FFFF.
      {"\x9b[2J", "\\x9b[2J"},
      {"\xC3", "\\xc3"},
      {"\xC0\x9B", "\\xc0\\x9b"},
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},
      {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"back\\slash \\e", "back\\\\slash \\\\e"},
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace talveron::data
