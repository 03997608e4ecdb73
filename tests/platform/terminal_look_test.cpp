// The terminal's look from the environment: its colour mode and its character set.

#include "platform/terminal/terminal_look.h"

#include <gtest/gtest.h>

#include <string>

namespace talveron::terminal {
namespace {

// Passes environment values as plain arguments, so the process's own environment plays no part in
// the expected results; a null pointer stands for an unset variable.
TEST(TerminalLook, ColourModeFromTheEnvironment) {
  EXPECT_EQ(colour_mode_from("truecolor"), ColourMode::kTrueColour);
  EXPECT_EQ(colour_mode_from("24bit"), ColourMode::kTrueColour);
  // A colour depth between the two modes gets the sixteen colours, the same as no value at all.
  EXPECT_EQ(colour_mode_from("256color"), ColourMode::kSixteen);
  EXPECT_EQ(colour_mode_from(nullptr), ColourMode::kSixteen);
  // NO_COLOR counts when it is set and not empty, whatever COLORTERM says.
  EXPECT_EQ(colour_mode_from("truecolor", "1"), ColourMode::kNone);
  // The text of NO_COLOR carries no meaning: "no" turns colour off just as "1" does.
  EXPECT_EQ(colour_mode_from(nullptr, "no"), ColourMode::kNone);
  EXPECT_EQ(colour_mode_from("truecolor", ""), ColourMode::kTrueColour);
}

TEST(TerminalLook, TheFirstLocaleVariableSetDecidesTheCharset) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    Charset charset;
  };
  // Columns run in order of precedence. In the row with "C" before "en_US.UTF-8", the "C" settles
  // on ASCII and the UTF-8 in LANG is not consulted.
  const Case cases[] = {
      {nullptr, nullptr, "C.UTF-8", Charset::kUtf8},
      {nullptr, nullptr, "en_US.utf8", Charset::kUtf8},
      {nullptr, "de_DE.Utf-8", "C", Charset::kUtf8},
      {"", "", "C.UTF-8", Charset::kUtf8},  // empty counts as not set
      {nullptr, nullptr, "C", Charset::kAscii},
      {nullptr, nullptr, "POSIX", Charset::kAscii},
      {nullptr, nullptr, "en_US.ISO-8859-1", Charset::kAscii},
      {"C", nullptr, "en_US.UTF-8", Charset::kAscii},
      {nullptr, "C", "en_US.UTF-8", Charset::kAscii},
      {nullptr, nullptr, nullptr, Charset::kAscii},
  };
  for (const Case& c : cases) {
    // Building a std::string from a null pointer is undefined, so "-" replaces it, which also
    // tells unset from empty in a failure's trace.
    SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " + (c.lc_ctype ? c.lc_ctype : "-") +
                 " " + (c.lang ? c.lang : "-"));
    EXPECT_EQ(charset_from_locale(c.lc_all, c.lc_ctype, c.lang), c.charset);
  }
}

}  // namespace
}  // namespace talveron::terminal
