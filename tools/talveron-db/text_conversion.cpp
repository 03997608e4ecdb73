#include "tools/talveron-db/text_conversion.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "data/printable_text.h"
#include "platform/cp437.h"
#include "tools/talveron-db/latin_letters.h"

namespace talveron::dbtool {
namespace {

// How a text writes byte 0x00, which code page 437 shows as a blank: as the symbol for null, so
// that an export holds no NUL byte (which many readers of text take as its end) and an import
// of it gives the byte back, as it does for the glyphs of the other control bytes.
constexpr char32_t kNulSymbol = 0x2400;

// The blocks of combining diacritical marks.
bool is_combining_mark(char32_t ch) {
  return (ch >= 0x0300 && ch <= 0x036F) || (ch >= 0x1AB0 && ch <= 0x1AFF) ||
         (ch >= 0x1DC0 && ch <= 0x1DFF) || (ch >= 0x20D0 && ch <= 0x20FF) ||
         (ch >= 0xFE20 && ch <= 0xFE2F);
}

// Characters without a decomposition that have an obvious ASCII stand-in: letters with a stroke,
// the dotless i, the okina of Hawaiian names, typographic quotes and dashes.
struct LookAlike {
  char32_t ch;
  char ascii;
};
constexpr LookAlike kLookAlikes[] = {
    {0x00D8, 'O'},  {0x00F8, 'o'}, {0x0110, 'D'},  {0x0111, 'd'},  {0x0131, 'i'},
    {0x0141, 'L'},  {0x0142, 'l'}, {0x02BB, '\''}, {0x02BC, '\''}, {0x2018, '\''},
    {0x2019, '\''}, {0x201C, '"'}, {0x201D, '"'},  {0x2013, '-'},  {0x2014, '-'},
};

// The code page 437 byte nearest to a character the code page lacks.
std::uint8_t nearest_form(char32_t ch) {
  if (const LatinLetter* letter = find_latin_letter(ch)) {
    // One of its diacritics stays where the code page has the letter with it: U+01D8, u with
    // diaeresis and acute, becomes u with diaeresis.
    for (char32_t mark : {letter->mark, letter->second_mark}) {
      if (mark == 0) continue;
      if (std::optional<char32_t> one = compose_latin_letter(letter->base, mark)) {
        if (std::optional<std::uint8_t> code = cp437::from_unicode(*one)) return *code;
      }
    }
    return static_cast<std::uint8_t>(letter->base);
  }
  for (const LookAlike& look_alike : kLookAlikes) {
    if (look_alike.ch == ch) return static_cast<std::uint8_t>(look_alike.ascii);
  }
  return '?';
}

// Joins a combining mark to the last character of out when code page 437 has the pair as one
// letter (e and U+0301 are e with acute); false when it does not.
bool join_mark(std::string& out, char32_t mark) {
  if (out.empty()) return false;
  const char32_t before = cp437::to_unicode(static_cast<std::uint8_t>(out.back()));
  std::optional<char32_t> joined = compose_latin_letter(before, mark);
  if (!joined) return false;
  std::optional<std::uint8_t> code = cp437::from_unicode(*joined);
  if (!code) return false;
  out.back() = static_cast<char>(*code);
  return true;
}

}  // namespace

std::string code_point_name(char32_t ch) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(ch));
  return name;
}

std::string excerpt(std::string_view utf8, std::size_t max_characters) {
  // A character starts at every byte that is not a continuation byte (10xxxxxx).
  auto starts_character = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < utf8.size(); ++pos) {
    if (!starts_character(utf8[pos])) continue;
    if (characters == max_characters) return std::string(utf8.substr(0, pos)) + "...";
    ++characters;
  }
  return std::string(utf8);
}

std::string printable_character(char32_t ch) {
  std::string utf8;
  cp437::append_utf8(utf8, ch);
  return data::printable(utf8);
}

std::string lacks_form_text(char32_t ch) {
  return code_point_name(ch) + " (" + printable_character(ch) + ") has no code page 437 form";
}

std::optional<std::string> utf8_to_nearest_cp437(std::string_view utf8, std::string& out,
                                                 std::vector<Replacement>& replaced) {
  out.clear();
  replaced.clear();
  auto note = [&](char32_t ch, std::string written) {
    for (const Replacement& r : replaced) {
      if (r.ch == ch) return;
    }
    replaced.push_back({ch, std::move(written)});
  };
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    auto byte = static_cast<unsigned char>(utf8[pos]);
    if (byte < 0x80) {  // ASCII, controls included, is itself in code page 437
      std::size_t end = pos + 1;
      while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80) ++end;
      out.append(utf8, pos, end - pos);
      pos = end;
      continue;
    }
    std::optional<char32_t> ch = cp437::decode_utf8(utf8, pos);
    if (!ch) {
      char what[48];
      std::snprintf(what, sizeof what, "malformed UTF-8 (byte 0x%02X)", byte);
      return what;
    }
    if (*ch == kNulSymbol) {
      out.push_back('\0');
    } else if (std::optional<std::uint8_t> code = cp437::from_unicode(*ch)) {
      out.push_back(static_cast<char>(*code));
    } else if (is_combining_mark(*ch)) {
      if (!join_mark(out, *ch)) note(*ch, "");
    } else {
      const std::uint8_t nearest = nearest_form(*ch);
      out.push_back(static_cast<char>(nearest));
      note(*ch, cp437::to_utf8(std::string(1, static_cast<char>(nearest))));
    }
  }
  return std::nullopt;
}

std::optional<std::string> utf8_to_cp437(std::string_view utf8, std::string& out) {
  std::vector<Replacement> replaced;
  if (std::optional<std::string> problem = utf8_to_nearest_cp437(utf8, out, replaced)) {
    return problem;
  }
  if (!replaced.empty()) return lacks_form_text(replaced.front().ch);
  return std::nullopt;
}

std::string cp437_field_to_utf8(std::string_view field) {
  std::size_t end = field.find_last_not_of(' ');
  field = end == std::string_view::npos ? std::string_view() : field.substr(0, end + 1);
  const bool ascii =
      std::all_of(field.begin(), field.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  if (ascii) return std::string(field);  // plain ASCII is its own UTF-8
  std::string utf8;
  for (char c : field) {
    const auto byte = static_cast<std::uint8_t>(c);
    cp437::append_utf8(utf8, byte == 0 ? kNulSymbol : cp437::to_unicode(byte));
  }
  return utf8;
}

}  // namespace talveron::dbtool
