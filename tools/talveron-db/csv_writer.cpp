#include "tools/talveron-db/csv_writer.h"

#include <array>

namespace talveron::dbtool {
namespace {

// The bytes that put a field in quotes: the separator, the quote itself and the line ends.
constexpr std::array<bool, 256> kNeedsQuotes = [] {
  std::array<bool, 256> needs{};
  for (unsigned char c : {',', '"', '\r', '\n'}) needs[c] = true;
  return needs;
}();

// One look at each byte of the field.
bool needs_quotes(std::string_view field) {
  for (char c : field) {
    if (kNeedsQuotes[static_cast<unsigned char>(c)]) return true;
  }
  return false;
}

void append_field(std::string& out, std::string_view field) {
  if (!needs_quotes(field)) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace

void append_csv_row(std::string& out, std::span<const std::string> fields) {
  bool first = true;
  for (const std::string& field : fields) {
    if (!first) out.push_back(',');
    append_field(out, field);
    first = false;
  }
  out.push_back('\n');
}

}  // namespace talveron::dbtool
