#pragma once
// Texts cross the tool's boundary as UTF-8 and are stored as code page 437: one byte per
// character, blank-padded fields.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace talveron::dbtool {

// Converts UTF-8 text to code page 437 into out (replacing its contents). Returns what is wrong
// when the text is not valid UTF-8 or holds a character that code page 437 cannot show, e.g.
// "U+20AC (€) has no code page 437 form".
std::optional<std::string> utf8_to_cp437(std::string_view utf8, std::string& out);

// A stored field as UTF-8, without its trailing blanks.
std::string cp437_field_to_utf8(std::string_view field);

// At most max_characters characters of UTF-8 text, followed by "..." when the text has more;
// a character is never split, so that a message quoting input stays readable at any length.
std::string excerpt(std::string_view utf8, std::size_t max_characters);

// "U+20AC" for a character.
std::string code_point_name(char32_t ch);

}  // namespace talveron::dbtool
