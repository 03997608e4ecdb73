/*
 * Picks the colour mode and character set from strings the caller passes in; null counts as unset,
 * so getenv results can go straight in.
 */
#include "platform/terminal/terminal_look.h"

#include <string>
#include <string_view>

namespace talveron::terminal {
namespace {

bool names_utf8(std::string_view locale) {
  std::string lower;
  // Folds only A to Z, independent of the process's locale.
  for (char c : locale) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

ColourMode colour_mode_from(const char* colorterm, const char* no_color) {
  if (no_color && *no_color) return ColourMode::kNone;
  std::string_view v = colorterm ? colorterm : "";
  // The match is case-sensitive: "TrueColor" gives sixteen colours.
  return v == "truecolor" || v == "24bit" ? ColourMode::kTrueColour : ColourMode::kSixteen;
}

Charset charset_from_locale(const char* lc_all, const char* lc_ctype, const char* lang) {
  for (const char* v : {lc_all, lc_ctype, lang}) {
    // LC_ALL=C with LANG=en_US.UTF-8 gives ASCII: later values are not consulted.
    if (v && *v) return names_utf8(v) ? Charset::kUtf8 : Charset::kAscii;
  }
  return Charset::kAscii;
}

}  // namespace talveron::terminal
