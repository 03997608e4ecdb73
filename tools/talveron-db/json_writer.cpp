/*
 * Builds one JSON line by appending to the caller's string, so what it already holds stays in
 * front. Each name and value passes through the same escaping, byte by byte.
 */
#include "tools/talveron-db/json_writer.h"

namespace talveron::dbtool {
namespace {

void append_json_string(std::string& out, std::string_view text) {
  // The characters with an escape of their own, and the letters of those escapes.
  static constexpr std::string_view kShort = "\"\\\b\f\n\r\t", kLetters = "\"\\bfnrt";
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (char c : text) {
    // Unsigned, because where char is signed the UTF-8 bytes from 0x80 up would be negative and
    // pass the test for control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (const std::size_t k = kShort.find(c); k != std::string_view::npos) {
      out.push_back('\\');
      // The two tables pair by index: LF is at 4 in kShort, and kLetters[4] is 'n'.
      out.push_back(kLetters[k]);
    } else if (byte < 0x20 || byte == 0x7f) {
      out.append("\\u00");
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xf]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

}  // namespace

void append_json_object(std::string& out, std::span<const std::string_view> names,
                        std::span<const std::string> values) {
  out.push_back('{');
  // Stops at the shorter list; surplus names or values are dropped.
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
    if (i > 0) out.push_back(',');
    append_json_string(out, names[i]);
    out.push_back(':');
    append_json_string(out, values[i]);
  }
  out.append("}\n");
}

}  // namespace talveron::dbtool
