/*
 * Cuts, pads, joins and compares texts one byte per character. The functions share no state and do
 * not call one another. Those that return text build a new string, so a result stays valid when
 * the variable it was read from is overwritten. Only store writes into the caller's memory, and it
 * fills the whole variable, leaving nothing of the earlier text.
 */
#include "screen/text.h"

#include <algorithm>

namespace talveron::text {

std::string fit(std::string_view text, std::size_t length) {
  std::string out(text.substr(0, length));
  out.resize(length, ' ');
  return out;
}

void store(std::span<char> variable, std::string_view text) {
  const std::size_t n = std::min(variable.size(), text.size());
  std::copy_n(text.begin(), n, variable.begin());
  std::fill(variable.begin() + static_cast<std::ptrdiff_t>(n), variable.end(), ' ');
}

std::string center(std::string_view text, int length) {
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t field = static_cast<std::size_t>(std::max(length, 0));
  // Must come before the core is cut out: an empty or all-blank text has no first or last position
  // to subtract.
  if (first == std::string_view::npos) return std::string(field, ' ');
  const std::size_t last = text.find_last_not_of(' ');
  const std::string_view core = text.substr(first, last - first + 1);
  const std::size_t width = std::max(field, core.size());
  // "ab" in a field of 5 gets (5 - 2 + 1) / 2 = 2 blanks in front and 1 after.
  std::string out((width - core.size() + 1) / 2, ' ');
  out += core;
  out.resize(width, ' ');
  return out;
}

std::string sub(std::string_view text, int start, int length) {
  if (length < 1) return {};
  const int n = std::min(length, static_cast<int>(kMaxLength));
  std::string out(static_cast<std::size_t>(n), ' ');
  for (int i = 0; i < n; ++i) {
    // Start 0 and length 3 on "AB" give positions -1, 0, 1, so " AB".
    const long pos = static_cast<long>(start) - 1 + i;
    if (pos >= 0 && pos < static_cast<long>(text.size())) {
      out[static_cast<std::size_t>(i)] = text[static_cast<std::size_t>(pos)];
    }
  }
  return out;
}

std::string clip(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string chr(int code) { return std::string(1, static_cast<char>(code & 0xFF)); }

std::string concat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) {
    // The size never passes kMaxLength, so the subtraction cannot wrap; after 200 characters, a
    // part of 100 adds 55.
    out.append(part.substr(0, kMaxLength - out.size()));
    if (out.size() == kMaxLength) break;
  }
  return out;
}

int compare(std::string_view a, std::string_view b) {
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Without the unsigned cast, codes from 128 up would sort below the blank where char is
    // signed.
    const unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
    const unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

}  // namespace talveron::text
