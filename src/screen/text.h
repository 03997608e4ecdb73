#pragma once
// Texts as every procedure uses them: fixed-length code page 437 character strings of at most
// 255 characters in any expression. A variable of N characters (a field of a record buffer, a
// local std::array<char, N>) is a std::span<char>; storing into it cuts the text to N or pads it
// with blanks. Comparison pads the shorter text with blanks, so trailing blanks never matter, and
// compares character codes as unsigned bytes: upper and lower case differ, and a character below
// the blank in the rest makes the longer text the smaller.

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace talveron::text {

inline constexpr std::size_t kMaxLength = 255;

// The text cut to `length` characters or padded with blanks to it.
std::string fit(std::string_view text, std::size_t length);

// Stores the text into the variable: cut to its size or padded with blanks.
void store(std::span<char> variable, std::string_view text);

// The current text of a variable.
inline std::string_view view(std::span<const char> variable) {
  return {variable.data(), variable.size()};
}

// The text without leading and trailing blanks (n characters) in a field of max(length, n)
// characters, with (field - n + 1) / 2 blanks in front (an odd blank goes to the left) and
// blanks after. An all-blank text gives `length` blanks.
std::string center(std::string_view text, int length);

// The characters from position `start` (1-based) on, `length` of them; positions outside the
// text give blanks. A length below 1 gives the empty text.
std::string sub(std::string_view text, int start, int length = 1);

// The text without its trailing blanks.
std::string clip(std::string_view text);

// The one-character text with that code (0 to 255).
std::string chr(int code);

// The texts joined, cut to 255 characters.
std::string concat(std::initializer_list<std::string_view> parts);

// Negative, zero or positive as a sorts before, equal to or after b, under the rules above.
int compare(std::string_view a, std::string_view b);

inline bool equal(std::string_view a, std::string_view b) { return compare(a, b) == 0; }

}  // namespace talveron::text
