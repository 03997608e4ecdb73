#pragma once
// Texts cross the tool's boundary as UTF-8 and are stored as code page 437: one byte per
// character, blank-padded fields.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talveron::dbtool {

// A character of the input that code page 437 lacks, and what was stored in its place.
struct Replacement {
  char32_t ch;
  std::string written;  // UTF-8; "" when the character was left out (a combining mark)
  bool operator==(const Replacement&) const = default;
};

// Converts UTF-8 text to code page 437 into out (replacing its contents); U+2400, the symbol
// for null, is byte 0x00, as cp437_field_to_utf8 writes it. A character that code page 437 cannot
// show is written in its nearest form: a Latin letter with a diacritic the code page lacks as the
// letter with a diacritic it has, or as the bare letter (U+0101, a with macron, as a); a combining
// mark is joined to the letter before it when the code page has the pair, and left out otherwise; a
// few look-alikes (curly quotes, dashes, the okina) as their ASCII form; anything else as '?'. Each
// distinct character replaced is in replaced, in the order of its first appearance. Returns what is
// wrong when the text is not valid UTF-8.
std::optional<std::string> utf8_to_nearest_cp437(std::string_view utf8, std::string& out,
                                                 std::vector<Replacement>& replaced);

// As utf8_to_nearest_cp437, but a character that code page 437 cannot show is a problem too,
// e.g. "U+20AC (€) has no code page 437 form".
std::optional<std::string> utf8_to_cp437(std::string_view utf8, std::string& out);

// "U+20AC (€) has no code page 437 form".
std::string lacks_form_text(char32_t ch);

// A stored field as UTF-8, without its trailing blanks: each byte as the character code page 437
// shows it as, and 0x00, which shows as a blank, as U+2400 (the symbol for null), which
// utf8_to_nearest_cp437 turns back into 0x00.
std::string cp437_field_to_utf8(std::string_view field);

// At most max_characters characters of UTF-8 text, followed by "..." when the text has more;
// a character is never split, so that a message quoting input stays readable at any length.
std::string excerpt(std::string_view utf8, std::size_t max_characters);

// A character as a message shows it: itself, or escaped when it is a control character
// (data::printable).
std::string printable_character(char32_t ch);

// "U+20AC" for a character.
std::string code_point_name(char32_t ch);

}  // namespace talveron::dbtool
