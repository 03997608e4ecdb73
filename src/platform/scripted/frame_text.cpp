/*
 * Turns a frame into text that a test can compare or print: the glyphs in one block, the
 * attributes as letters in another. Glyph rows are built cell by cell in row_text, and describe
 * joins both blocks and a cursor line. to_cp437 goes the other way, from UTF-8 to one byte per
 * character. Nothing is kept between calls.
 */
#include "platform/scripted/frame_text.h"

#include <cstdio>
#include <map>

#include "platform/cp437.h"

namespace talveron::scripted {
namespace {

constexpr std::string_view kLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string hex(std::uint8_t value) {
  char buf[5];
  std::snprintf(buf, sizeof buf, "%02X", value);
  return buf;
}

std::string glyph(std::uint8_t ch) {
  std::string out;
  cp437::append_utf8(out, ch == 0 ? U' ' : cp437::to_unicode(ch));
  return out;
}

}  // namespace

std::string to_cp437(std::string_view utf8) {
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // The loop ends only if decode_utf8 moves pos on, even when it yields no character; such input
    // becomes '?' too.
    const std::optional<char32_t> ch = cp437::decode_utf8(utf8, pos);
    const std::optional<std::uint8_t> byte = ch ? cp437::from_unicode(*ch) : std::nullopt;
    out += static_cast<char>(byte ? *byte : '?');
  }
  return out;
}

std::string row_text(const platform::Frame& frame, int row, int col, int count) {
  std::string out;
  for (int c = col; c < col + count && c <= platform::kCols; ++c) {
    // Cells outside the frame are skipped, not padded: column 79 with count 5 gives two glyphs,
    // row 0 an empty string.
    if (row >= 1 && row <= platform::kRows && c >= 1) out += glyph(frame.at(row, c).ch);
  }
  return out;
}

std::string frame_text(const platform::Frame& frame) {
  std::string out;
  for (int r = 1; r <= platform::kRows; ++r) out += row_text(frame, r) + "\n";
  return out;
}

std::string attribute_map(const platform::Frame& frame) {
  std::map<std::uint8_t, char> letters;
  std::string order;
  std::string out;
  for (int r = 1; r <= platform::kRows; ++r) {
    for (int c = 1; c <= platform::kCols; ++c) {
      const std::uint8_t a = frame.at(r, c).attr;
      auto it = letters.find(a);
      if (it == letters.end()) {
        // The map's size before the insertion picks the letter: the first attribute gets 'a', the
        // 63rd and later ones share '?'.
        const char letter = letters.size() < kLetters.size() ? kLetters[letters.size()] : '?';
        it = letters.emplace(a, letter).first;
        // The map sorts by attribute value, so first-appearance order is kept here for the legend.
        order += static_cast<char>(a);
      }
      out += it->second;
    }
    out += "\n";
  }
  for (char a : order) {
    const auto attr = static_cast<std::uint8_t>(a);
    out += std::string(1, letters[attr]) + "=" + hex(attr) + " ";
  }
  out += "\n";
  return out;
}

std::string describe(const platform::Frame& frame, const platform::Cursor& cursor) {
  std::string out = frame_text(frame) + attribute_map(frame);
  out += cursor.visible ? "cursor at row " + std::to_string(cursor.row) + " col " +
                              std::to_string(cursor.col) + "\n"
                        : std::string("cursor hidden\n");
  return out;
}

}  // namespace talveron::scripted
