// The one SGR reader of the tests: what each form does to the pen, and the PC colours it reads.

#include "sgr.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace talveron::sgr {
namespace {

// The pen after the sequences, from the default rendition.
Pen after(const std::vector<std::string_view>& sequences) {
  Pen pen;
  for (std::string_view text : sequences) {
    for (const Parameter& p : parameters(text)) apply(pen, p);
  }
  return pen;
}

Colour indexed(int n) { return Colour{Colour::Kind::kIndexed, n, 0}; }
Colour rgb(std::uint32_t value) { return Colour{Colour::Kind::kRgb, 0, value}; }

TEST(Sgr, EachFormSetsOrClearsWhatItNames) {
  struct Case {
    const char* name;
    std::vector<std::string_view> sequences;
    Pen pen;
  };
  const Case cases[] = {
      {"the writer's 16 colours",
       {"0;5;94;41"},
       Pen{.fg = indexed(12), .bg = indexed(1), .blink = true}},
      {"24-bit colours",
       {"0;38;2;170;85;0;48;2;0;0;170"},
       Pen{.fg = rgb(0xAA5500), .bg = rgb(0x0000AA)}},
      {"256 colours, ':' between", {"38:5:200"}, Pen{.fg = indexed(200)}},
      {"a bright background", {"103"}, Pen{.bg = indexed(11)}},
      {"bold and reverse", {"1;7"}, Pen{.bold = true, .reverse = true}},
      {"each cleared", {"1;5;7;31;42", "22;25;27;39;49"}, Pen{}},
      {"an attribute without a PC form", {"4"}, Pen{.other = true}},
      {"an empty sequence resets", {"1;4;31", ""}, Pen{}},
      {"38 without a colour: the default", {"31", "38"}, Pen{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(after(c.sequences) == c.pen);
  }
}

// ANSI numbers put red in bit 0, PC colours blue; 24-bit values count only as exact CGA values.
TEST(Sgr, ColoursGoBackToPcColours) {
  EXPECT_EQ(pc_colour(Colour{}, 7), 7);
  EXPECT_EQ(pc_colour(indexed(1), 7), 4);   // red
  EXPECT_EQ(pc_colour(indexed(12), 7), 9);  // bright blue
  EXPECT_EQ(pc_colour(indexed(16), 7), std::nullopt);
  EXPECT_EQ(pc_colour(rgb(0xAA5500), 7), 6);  // brown
  EXPECT_EQ(pc_colour(rgb(0xAAAA00), 7), std::nullopt);
}

}  // namespace
}  // namespace talveron::sgr
