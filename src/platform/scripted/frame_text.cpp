#include "platform/scripted/frame_text.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/cp437.h"

namespace talveron::scripted {
namespace {

constexpr int kMaxReported = 8;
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

// Built with += throughout: g++ 12 warns falsely (-Wrestrict) on "literal" + std::string.
std::string cell_text(const platform::Cell& cell) {
  std::string out = "'";
  out += glyph(cell.ch);
  out += "' 0x";
  out += hex(cell.attr);
  return out;
}

// Collects the differing cells and words them.
class Report {
 public:
  void expect(int row, int col, const platform::Cell& want, const platform::Cell& got,
              bool check_char, bool check_attr) {
    const bool char_differs = check_char && want.ch != got.ch;
    const bool attr_differs = check_attr && want.attr != got.attr;
    if (!char_differs && !attr_differs) return;
    if (++count_ > kMaxReported) return;
    text_ += "row ";
    text_ += std::to_string(row);
    text_ += " col ";
    text_ += std::to_string(col);
    text_ += ": expected ";
    if (check_char) {
      text_ += "'";
      text_ += glyph(want.ch);
      text_ += "'";
    } else {
      text_ += "any character";
    }
    if (check_attr) {
      text_ += " 0x";
      text_ += hex(want.attr);
    }
    text_ += ", got ";
    text_ += cell_text(got);
    text_ += "\n";
  }
  void off_display(int row, int col) {
    if (++count_ <= kMaxReported) {
      text_ += "row " + std::to_string(row) + " col " + std::to_string(col) +
               ": expected a cell past the display edge\n";
    }
  }
  std::string finish(const platform::Frame& frame, int first_row, int last_row) const {
    if (count_ == 0) return {};
    std::string out = text_;
    if (count_ > kMaxReported) {
      out += "... and " + std::to_string(count_ - kMaxReported) + " more differing cells\n";
    }
    for (int r = std::max(first_row, 1); r <= std::min(last_row, platform::kRows); ++r) {
      out += "row " + std::to_string(r) + " is |" + row_text(frame, r) + "|\n";
    }
    return out;
  }

 private:
  int count_ = 0;
  std::string text_;
};

void diff_cells(const platform::Frame& frame, int row, int col, std::string_view expected,
                       bool check_attr, std::uint8_t attribute, Report& report) {
  const std::string want = to_cp437(expected);
  for (std::size_t k = 0; k < want.size(); ++k) {
    const int c = col + static_cast<int>(k);
    if (row < 1 || row > platform::kRows || c < 1 || c > platform::kCols) {
      report.off_display(row, c);
      continue;
    }
    const platform::Cell cell{static_cast<std::uint8_t>(want[k]), attribute};
    report.expect(row, c, cell, frame.at(row, c), true, check_attr);
  }
}

}  // namespace

std::string to_cp437(std::string_view utf8) {
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> ch = cp437::decode_utf8(utf8, pos);
    const std::optional<std::uint8_t> byte = ch ? cp437::from_unicode(*ch) : std::nullopt;
    out += static_cast<char>(byte ? *byte : '?');
  }
  return out;
}

std::string row_text(const platform::Frame& frame, int row, int col, int count) {
  std::string out;
  for (int c = col; c < col + count && c <= platform::kCols; ++c) {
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
        const char letter = letters.size() < kLetters.size() ? kLetters[letters.size()] : '?';
        it = letters.emplace(a, letter).first;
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

std::string diff_text(const platform::Frame& frame, int row, int col, std::string_view expected) {
  Report report;
  diff_cells(frame, row, col, expected, false, 0, report);
  return report.finish(frame, row, row);
}

std::string diff_text(const platform::Frame& frame, int row, int col, std::string_view expected,
                      std::uint8_t attribute) {
  Report report;
  diff_cells(frame, row, col, expected, true, attribute, report);
  return report.finish(frame, row, row);
}

std::string diff_rows(const platform::Frame& frame, int row, int col,
                      const std::vector<std::string>& expected) {
  Report report;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    diff_cells(frame, row + static_cast<int>(k), col, expected[k], false, 0, report);
  }
  return report.finish(frame, row, row + static_cast<int>(expected.size()) - 1);
}

std::string diff_attrs(const platform::Frame& frame, int row, int col, int count,
                       std::uint8_t attribute) {
  Report report;
  for (int c = col; c < col + count; ++c) {
    if (row < 1 || row > platform::kRows || c < 1 || c > platform::kCols) {
      report.off_display(row, c);
      continue;
    }
    report.expect(row, c, platform::Cell{0, attribute}, frame.at(row, c), false, true);
  }
  return report.finish(frame, row, row);
}

std::string diff_frames(const platform::Frame& expected, const platform::Frame& actual) {
  Report report;
  int first = 0;
  int last = 0;
  for (int r = 1; r <= platform::kRows; ++r) {
    for (int c = 1; c <= platform::kCols; ++c) {
      if (expected.at(r, c) == actual.at(r, c)) continue;
      if (first == 0) first = r;
      last = r;
      report.expect(r, c, expected.at(r, c), actual.at(r, c), true, true);
    }
  }
  return report.finish(actual, first, std::min(last, first + 2));
}

}  // namespace talveron::scripted
