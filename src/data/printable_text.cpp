/*
 * Rewrites a string of bytes so that it holds no raw control characters. One pass copies or
 * escapes ASCII bytes on the spot and, from 0x80 up, asks utf8_length whether a well-formed
 * character starts there.
 */
#include "data/printable_text.h"

#include <cstdio>

namespace talveron::data {
namespace {

std::string hex_escape(const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

bool continuation(std::string_view text, std::size_t at, unsigned low = 0x80,
                  unsigned high = 0xBF) {
  // A sequence cut off by the end of the text fails here, so callers need not check the length
  // first.
  if (at >= text.size()) return false;
  const auto byte = static_cast<unsigned char>(text[at]);
  return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 character at text[pos], or 0 when there is none: a
// stray continuation byte, a cut or overlong sequence, a surrogate, a value above U+10FFFF.
std::size_t utf8_length(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(text, pos + 1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // E0 9F BF would be an overlong U+07FF and ED A0 80 the surrogate U+D800, so the second byte
    // has narrower bounds after these leads.
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return continuation(text, pos + 1, low, high) && continuation(text, pos + 2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // Likewise F0 8F BF BF would be an overlong U+FFFF, and F4 90 80 80 would be U+110000.
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return continuation(text, pos + 1, low, high) && continuation(text, pos + 2) &&
                   continuation(text, pos + 3)
               ? 4
               : 0;
  }
  return 0;
}

std::string escaped_ascii_control(unsigned char byte) {
  switch (byte) {
    case 0x1B:
      return "\\e";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    default:
      return hex_escape("\\x%02x", byte);
  }
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F) {
        out += escaped_ascii_control(byte);
      } else {
        if (byte == '\\') out += '\\';
        out += static_cast<char>(byte);
      }
      ++pos;
      continue;
    }
    const std::size_t length = utf8_length(text, pos);
    if (length == 0) {
      // Only one byte is consumed, so the next one gets its own chance: E2 82 41 becomes
      // \xe2\x82A.
      out += hex_escape("\\x%02x", byte);
      ++pos;
    } else if (byte == 0xC2 && static_cast<unsigned char>(text[pos + 1]) <= 0x9F) {
      // After C2 the second byte equals the code point: C2 9B is U+009B.
      out += hex_escape("\\u%04x", static_cast<unsigned char>(text[pos + 1]));  // a C1 control
      pos += length;
    } else {
      out.append(text.substr(pos, length));
      pos += length;
    }
  }
  return out;
}

}  // namespace talveron::data
