// A frame drawn as SVG: one rectangle per run of a background other than the common one, one
// text per run of a foreground, the glyphs as Unicode, blinking text in its "on" phase.

#include "tools/screenshots/frame_svg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace talveron::screenshots {
namespace {

using platform::Frame;

// Each search resumes one character past the last match, so the loop ends once find returns npos
// and overlapping matches would count as well.
int count(const std::string& text, std::string_view what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// Rows and columns count from 1, and each byte takes one cell. The loop reads bytes as unsigned
// char so that codes from 0x80 up keep their value instead of turning negative.
void put(Frame& frame, int row, int col, std::string_view cp437, std::uint8_t attr) {
  for (unsigned char ch : cp437) frame.at(row, col++) = platform::Cell{ch, attr};
}

TEST(FrameSvg, ABlankFrameIsOneBlackRectangle) {
  const std::string svg = frame_svg(Frame{});
  EXPECT_EQ(count(svg, "<rect"), 1);
  EXPECT_NE(svg.find("<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>"), std::string::npos);
  EXPECT_EQ(count(svg, "<text"), 0);
  // A cell is 9 by 16 units: 80 columns give 720, 25 rows give 400.
  EXPECT_NE(svg.find("width=\"720\" height=\"400\""), std::string::npos);
}

TEST(FrameSvg, AKeyLineIsDrawnAsA26thRow) {
  platform::KeyLine key_line{};
  key_line[0] = {'F', 0x0F};
  key_line[1] = {'1', 0x0F};
  const std::string svg = frame_svg(Frame{}, &key_line);
  // One more row of 16 makes 416. The key line's text sits at y 413, which is the 25 rows above it
  // (400) plus 13 down to the baseline, and its two cells are 18 wide.
  EXPECT_NE(svg.find("width=\"720\" height=\"416\""), std::string::npos);
  EXPECT_NE(svg.find("<text x=\"0\" y=\"413\" textLength=\"18\" lengthAdjust=\"spacingAndGlyphs\" "
                     "fill=\"#FFFFFF\">F1</text>"),
            std::string::npos)
      << svg;
}

TEST(FrameSvg, RunsOfOneColourAreOneElement) {
  Frame frame;
  put(frame, 3, 5, "Hello", 0x1E);  // yellow on blue
  put(frame, 3, 10, "  ", 0x17);    // blanks on blue, of another foreground
  put(frame, 3, 12, "you", 0x1E);
  put(frame, 3, 15, "!", 0x1F);  // white on blue
  const std::string svg = frame_svg(frame);

  // One rectangle is the whole black background, the other the blue run.
  EXPECT_EQ(count(svg, "<rect"), 2);
  // Column 5 starts at (5 - 1) * 9 = 36 and row 3 at (3 - 1) * 16 = 32. The run spans all 5 + 2 +
  // 3 + 1 = 11 blue cells, so 99, whatever their foregrounds.
  EXPECT_NE(svg.find("<rect x=\"36\" y=\"32\" width=\"99\" height=\"16\" fill=\"#0000AA\"/>"),
            std::string::npos)
      << svg;
  EXPECT_EQ(count(svg, "<text"), 2);
  // A blank shows no foreground, so the two with attribute 0x17 do not split the yellow run: 10
  // cells, 90 wide. They are written as no-break spaces.
  EXPECT_NE(svg.find("<text x=\"36\" y=\"45\" textLength=\"90\" lengthAdjust=\"spacingAndGlyphs\" "
                     "fill=\"#FFFF55\">Hello\u00A0\u00A0you</text>"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("<text x=\"126\" y=\"45\" textLength=\"9\" lengthAdjust=\"spacingAndGlyphs\" "
                     "fill=\"#FFFFFF\">!</text>"),
            std::string::npos)
      << svg;
}

TEST(FrameSvg, TheCommonBackgroundIsDrawnOnceAndOthersAsRuns) {
  Frame frame;
  for (platform::Cell& cell : frame.cells) cell.attr = 0x17;
  // The last cell checks both far edges: x is 79 * 9 = 711 and y is 24 * 16 = 384.
  put(frame, 25, 80, " ", 0x07);
  const std::string svg = frame_svg(frame);
  EXPECT_NE(svg.find("<rect width=\"100%\" height=\"100%\" fill=\"#0000AA\"/>"), std::string::npos);
  EXPECT_NE(svg.find("<rect x=\"711\" y=\"384\" width=\"9\" height=\"16\" fill=\"#000000\"/>"),
            std::string::npos)
      << svg;
  EXPECT_EQ(count(svg, "<rect"), 2);
}

TEST(FrameSvg, BlinkingTextIsDrawnAtItsOnPhase) {
  Frame blinking;
  Frame steady;
  put(blinking, 10, 30, "Press Enter", 0xF4);  // bit 7 blinks; the background is bits 4-6
  put(steady, 10, 30, "Press Enter", 0x74);
  EXPECT_EQ(frame_svg(blinking), frame_svg(steady));
  // The closing "/>" ties the colour to a rectangle, since a text element's fill is followed by
  // ">" alone.
  EXPECT_NE(frame_svg(steady).find("fill=\"#AAAAAA\"/>"), std::string::npos);
}

TEST(FrameSvg, GlyphsAreTheirUnicodeCharactersEscapedForXml) {
  Frame frame;
  put(frame, 1, 1, "\xC9\xCD\xBB\xB0\xB1\xB2\xDB\x01<&>\x7F", 0x07);
  // The length is given because the text holds a NUL, which would end it early. The literal is
  // split before "c" because that letter is a hex digit and would join the \xFF escape.
  put(frame, 2, 1,
      std::string_view("a\0b\xFF"
                       "c",
                       5),
      0x07);
  const std::string svg = frame_svg(frame);
  EXPECT_NE(svg.find(">╔═╗░▒▓█☺&lt;&amp;&gt;⌂</text>"), std::string::npos) << svg;
  // Codes 0x00 and 0xFF both come out as a no-break space.
  EXPECT_NE(svg.find(">a\u00A0b\u00A0c</text>"), std::string::npos) << svg;
}

}  // namespace
}  // namespace talveron::screenshots
