#pragma once
// The Latin letters with diacritics, as canonical decomposition describes them: a base letter and
// the combining marks on it. Code page 437 holds only a few of them; the others are stored in
// their nearest form (text_conversion.h).

#include <optional>

namespace talveron::dbtool {

struct LatinLetter {
  char32_t ch;           // the precomposed letter, U+0101 for a with macron
  char base;             // its ASCII base letter, 'a'
  char32_t mark;         // its first combining mark: U+0304 for a with macron
  char32_t second_mark;  // the next one in canonical order, 0 for a letter with one mark
};

// The letter's decomposition, or nullptr for a character that is not such a letter.
const LatinLetter* find_latin_letter(char32_t ch);

// The precomposed letter that base followed by the combining mark stands for (e and U+0301 are
// U+00E9), if there is one.
std::optional<char32_t> compose_latin_letter(char32_t base, char32_t mark);

}  // namespace talveron::dbtool
