// What the current screen's keys do: its key line, and the help window F1 opens over it.
//
// The help window is drawn by the screen system itself, its lines coming from the keys; it is no
// screen of the stack, so nothing of the screen under it (its fields, the selection, the key
// code, the choice, the last output area) changes while it is open. It keeps the display under
// it and puts it back whole, the cursor with it.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "screen/screen_state.h"
#include "screen/screens.h"

namespace talveron::screen {
namespace {

constexpr std::string_view kHelpTitle = " Keys ";
constexpr std::string_view kHelpEnd = "Any key returns";
// Black on light grey, the keys in blue: without colour, reverse video, set apart from any
// screen under it.
constexpr std::uint8_t kHelpColour = 0x70;
constexpr std::uint8_t kHelpKeyColour = 0x71;
constexpr int kHelpMargin = 2;  // blank columns inside the frame, each side

// A line of the window: the key (may be empty) and the text after it.
struct HelpRow {
  std::string_view key;
  std::string_view text;
};

}  // namespace

void Screens::set_keys(std::span<const KeyHelp> keys) {
  State* s = top();
  if (s == nullptr) return;
  s->keys = keys;
  keys_changed_ = true;
}

void Screens::set_key_note(std::string_view note) {
  State* s = top();
  if (s == nullptr || s->key_note == note) return;
  s->key_note = std::string(note);
  keys_changed_ = true;
}

void Screens::set_key_aside(std::string_view aside) {
  State* s = top();
  if (s == nullptr || s->key_aside == aside) return;
  s->key_aside = std::string(aside);
  keys_changed_ = true;
}

platform::KeyLine Screens::waiting_key_line() const {
  const State* s = top();
  if (s == nullptr) return platform::KeyLine{};
  return compose_key_line(s->keys, s->key_note, s->key_aside);
}

bool Screens::opens_help(int key) const {
  const State* s = top();
  return key == keys::f(1) && s != nullptr && (!s->keys.empty() || !s->key_note.empty());
}

namespace {

// The help window's lines between the frame's top and its last line, "Any key returns": a blank
// row, the keys with their meanings, the note after a blank row, and a blank row. A table too
// long for the display loses its last keys.
std::vector<HelpRow> help_rows(std::span<const KeyHelp> keys, std::string_view note) {
  std::vector<HelpRow> rows;
  rows.push_back({});
  for (const KeyHelp& k : keys) rows.push_back({k.key, k.meaning});
  if (!note.empty()) {
    rows.push_back({});
    rows.push_back({{}, note});
  }
  rows.push_back({});
  const std::size_t most = platform::kRows - 3;  // the frame and the last line
  if (rows.size() > most) rows.resize(most);
  return rows;
}

// Where the window lies: centred, as wide as its longest line and the margins (at most the
// display), as high as its rows, the last line and the frame.
Screens::Rect help_area(const std::vector<HelpRow>& rows, int key_width) {
  int inner = static_cast<int>(kHelpEnd.size());
  for (const HelpRow& r : rows) {
    inner = std::max(inner, (r.key.empty() ? 0 : key_width) + static_cast<int>(r.text.size()));
  }
  const int cols = std::min(inner + 2 * kHelpMargin + 2, platform::kCols);
  const int height = static_cast<int>(rows.size()) + 3;
  return {(platform::kRows - height) / 2 + 1, (platform::kCols - cols) / 2 + 1, height, cols};
}

}  // namespace

void Screens::show_help() {
  const State& s = *top();
  const int key_width = help_key_width(s.keys);
  const std::vector<HelpRow> rows = help_rows(s.keys, s.key_note);
  const Rect area = help_area(rows, key_width);
  const int bottom = area.row + area.rows - 1;
  const int right = area.col + area.cols - 1;

  const platform::Frame under = frame_;
  const platform::Cursor cursor_under = cursor_;
  const std::optional<platform::Cursor> edit_under = edit_cursor_;

  // Text inside the frame, cut at its right side.
  const auto write = [&](int row, int col, std::string_view text, std::uint8_t attribute) {
    for (std::size_t k = 0; k < text.size() && col + static_cast<int>(k) < right; ++k)
      put(row, col + static_cast<int>(k), static_cast<std::uint8_t>(text[k]), ink(attribute));
  };
  const auto centred = [&](int row, std::string_view text) {
    write(row, area.col + (area.cols - static_cast<int>(text.size())) / 2, text, kHelpColour);
  };
  for (int r = area.row; r <= bottom; ++r) {
    const bool edge = r == area.row || r == bottom;
    const std::uint8_t side = edge ? (r == area.row ? 0xC9 : 0xC8) : 0xBA;
    const std::uint8_t other_side = edge ? (r == area.row ? 0xBB : 0xBC) : 0xBA;
    put(r, area.col, side, ink(kHelpColour));
    for (int c = area.col + 1; c < right; ++c) put(r, c, edge ? 0xCD : ' ', ink(kHelpColour));
    put(r, right, other_side, ink(kHelpColour));
  }
  centred(area.row, kHelpTitle);
  const int text_col = area.col + 1 + kHelpMargin;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = area.row + 1 + static_cast<int>(i);
    if (!rows[i].key.empty()) write(row, text_col, rows[i].key, kHelpKeyColour);
    write(row, text_col + (rows[i].key.empty() ? 0 : key_width), rows[i].text, kHelpColour);
  }
  centred(bottom - 1, kHelpEnd);

  cursor_.visible = false;
  edit_cursor_.reset();
  touch();
  present();

  help_open_ = true;
  platform_.keyboard.read();  // any key, and it goes no further
  help_open_ = false;

  frame_ = under;
  cursor_ = cursor_under;
  edit_cursor_ = edit_under;
  touch();
}

}  // namespace talveron::screen
