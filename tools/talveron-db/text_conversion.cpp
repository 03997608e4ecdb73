#include "tools/talveron-db/text_conversion.h"

#include <cstdio>

#include "platform/cp437.h"

namespace talveron::dbtool {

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

std::optional<std::string> utf8_to_cp437(std::string_view utf8, std::string& out) {
  out.clear();
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    auto byte = static_cast<unsigned char>(utf8[pos]);
    if (byte < 0x80) {  // ASCII, controls included, is itself in code page 437
      out.push_back(static_cast<char>(byte));
      ++pos;
      continue;
    }
    std::size_t start = pos;
    std::optional<char32_t> ch = cp437::decode_utf8(utf8, pos);
    if (!ch) {
      char what[48];
      std::snprintf(what, sizeof what, "malformed UTF-8 (byte 0x%02X)", byte);
      return what;
    }
    std::optional<std::uint8_t> code = cp437::from_unicode(*ch);
    if (!code) {
      return code_point_name(*ch) + " (" + std::string(utf8.substr(start, pos - start)) +
             ") has no code page 437 form";
    }
    out.push_back(static_cast<char>(*code));
  }
  return std::nullopt;
}

std::string cp437_field_to_utf8(std::string_view field) {
  std::size_t end = field.find_last_not_of(' ');
  field = end == std::string_view::npos ? std::string_view() : field.substr(0, end + 1);
  for (char c : field) {
    if (static_cast<unsigned char>(c) >= 0x80 || c < 0x20 || c == 0x7F)
      return cp437::to_utf8(field);
  }
  return std::string(field);  // plain ASCII is its own UTF-8
}

}  // namespace talveron::dbtool
