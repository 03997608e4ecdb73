#include "screen/key_help.h"

#include <algorithm>
#include <vector>

namespace talveron::screen {
namespace {

using platform::kCols;

int width_on_line(const KeyHelp& k) {
  return static_cast<int>(k.key.size() + 1 + k.brief.size());  // "Ins Add"
}

// Writes the text from column col (1-based) on, as far as the line goes; the column after it.
int put(platform::KeyLine& line, int col, std::string_view text, std::uint8_t attr) {
  for (char ch : text) {
    if (col > kCols) break;
    line[static_cast<std::size_t>(col - 1)] = platform::Cell{static_cast<std::uint8_t>(ch), attr};
    ++col;
  }
  return col;
}

// The entries with a brief that the line names within `room` columns: the shortest first (equal
// ones in the table's order), as long as the next still fits; in the table's order.
std::vector<std::size_t> chosen_keys(std::span<const KeyHelp> keys, int room) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!keys[i].brief.empty()) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return width_on_line(keys[a]) < width_on_line(keys[b]);
  });
  std::vector<std::size_t> chosen;
  int used = 0;
  for (std::size_t i : order) {
    const int more = (chosen.empty() ? 0 : kKeyLineGap) + width_on_line(keys[i]);
    if (used + more > room) break;
    used += more;
    chosen.push_back(i);
  }
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

}  // namespace

platform::KeyLine compose_key_line(std::span<const KeyHelp> keys, std::string_view note,
                                   std::string_view aside) {
  platform::KeyLine line{};
  if (!note.empty()) {
    put(line, 1, note, kKeyLineNote);
    return line;
  }
  const int aside_width = static_cast<int>(aside.size());
  const bool with_aside = !aside.empty() && aside_width <= kCols;
  const int room = with_aside ? kCols - aside_width - kKeyLineGap : kCols;
  int col = 1;
  for (std::size_t i : chosen_keys(keys, room)) {
    if (col > 1) col += kKeyLineGap;
    col = put(line, col, keys[i].key, kKeyLineKey);
    col = put(line, col + 1, keys[i].brief, kKeyLineText);
  }
  if (with_aside) put(line, kCols - aside_width + 1, aside, kKeyLineText);
  return line;
}

int help_key_width(std::span<const KeyHelp> keys) {
  int longest = 0;
  for (const KeyHelp& k : keys) longest = std::max(longest, static_cast<int>(k.key.size()));
  return std::max(kHelpKeyWidth, longest + 1);
}

}  // namespace talveron::screen
