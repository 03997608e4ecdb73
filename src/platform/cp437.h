#pragma once
// Code page 437, the character set of every text the program stores and shows, and its mapping
// to Unicode. Bytes 0x01-0x1F and 0x7F are the PC's graphic shapes (smileys, arrows, the house),
// not control characters; 0x00 has no glyph and shows as a blank.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talveron::cp437 {

// The Unicode character a code page 437 byte shows as (U+0000 for 0x00).
char32_t to_unicode(std::uint8_t byte);

// The code page 437 byte for a Unicode character: ASCII (controls included) maps to itself, the
// graphic shapes and a few common alternative readings (beta for sharp s, micro sign, ohm, ...)
// to their bytes. No value for characters the code page cannot show.
std::optional<std::uint8_t> from_unicode(char32_t ch);

// The ASCII character that stands for a byte's glyph on a terminal that shows only ASCII:
// printable ASCII as it is; box drawing as + - | = (double horizontal lines as =); the shades
// and blocks as # : .; a letter with an accent, a Greek letter or a currency sign as its nearest
// ASCII letter; 0x00 and the no-break space as a blank; anything else as ?.
char to_ascii(std::uint8_t byte);

// UTF-8 encoding of one character, appended to out.
void append_utf8(std::string& out, char32_t ch);

// Decodes the UTF-8 character starting at text[pos] and advances pos past it. No value (and pos
// past the offending byte) for a malformed or overlong sequence, a surrogate or a value above
// U+10FFFF.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos);

// A code page 437 text written as UTF-8 (0x00 becomes U+0000).
std::string to_utf8(std::string_view cp437_text);

}  // namespace talveron::cp437
