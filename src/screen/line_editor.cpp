/*
 * Applies one key at a time to a fixed-width text and a cursor column. The switch settles moves
 * and deletions itself; a key that leaves it is tried as a typed character. Each edit puts in as
 * many characters as it takes out, so the width changes only through reset() and the cursor stays
 * between 0 and last().
 */
#include "screen/line_editor.h"

#include <algorithm>

#include "platform/key_codes.h"

namespace talveron::screen {

bool LineEditor::apply(int key, bool insert) {
  // Without a column last() would be -1 and the edits below would index outside the text.
  if (text_.empty()) return false;
  const auto at = [this](int i) { return text_[static_cast<std::size_t>(i)]; };
  switch (key) {
    case keys::kHome:
    case keys::kCtrlHome:
      cursor_ = 0;
      return true;
    case keys::kEnd: {
      const std::size_t end = text_.find_last_not_of(' ');
      // In 5 columns, "ab" gives 2, a full "abcde" gives 5 capped to 4, and all blanks give 0.
      cursor_ = end == std::string::npos ? 0 : std::min(static_cast<int>(end) + 1, last());
      return true;
    }
    case keys::kCtrlEnd:
      cursor_ = last();
      return true;
    case keys::kLeft:
      cursor_ = std::max(cursor_ - 1, 0);
      return true;
    case keys::kRight:
      cursor_ = std::min(cursor_ + 1, last());
      return true;
    case keys::kCtrlLeft:
      cursor_ = word_left();
      return true;
    case keys::kCtrlRight:
      cursor_ = word_right();
      return true;
    case keys::kTab:
      // From column 8 this gives 16, not 8; in a field of 12 it stops at 11.
      cursor_ = std::min((cursor_ / 8 + 1) * 8, last());
      return true;
    case keys::kShiftTab:
      cursor_ = cursor_ == 0 ? 0 : (cursor_ - 1) / 8 * 8;
      return true;
    case keys::kBackspace:
      if (cursor_ == 0) return true;
      --cursor_;
      [[fallthrough]];
    case keys::kDel:
      text_.erase(static_cast<std::size_t>(cursor_), 1);
      text_ += ' ';
      return true;
    case keys::kShiftSpace:
      key = ' ';
      break;
    default:
      break;
  }
  if (!keys::is_character(key)) return false;
  if (insert) {
    if (at(last()) != ' ') return false;  // the last character would be lost
    // Dropping the last blank first keeps the width; with the cursor in the last column the insert
    // position is then the end, which is valid.
    text_.pop_back();
    text_.insert(static_cast<std::size_t>(cursor_), 1, static_cast<char>(key));
  } else {
    text_[static_cast<std::size_t>(cursor_)] = static_cast<char>(key);
  }
  cursor_ = std::min(cursor_ + 1, last());
  return true;
}

// The start of the word before the cursor (or of the word the cursor is inside).
int LineEditor::word_left() const {
  int i = cursor_ - 1;
  while (i > 0 && text_[static_cast<std::size_t>(i)] == ' ') --i;
  while (i > 0 && text_[static_cast<std::size_t>(i - 1)] != ' ') --i;
  return std::max(i, 0);
}

// The start of the next word; after the last word, just past it (never backwards).
int LineEditor::word_right() const {
  int i = cursor_;
  while (i < width() && text_[static_cast<std::size_t>(i)] != ' ') ++i;
  while (i < width() && text_[static_cast<std::size_t>(i)] == ' ') ++i;
  // Only blanks followed: with "ab cd" in 8 columns, column 3 goes to 5, while column 6 stays at
  // 6.
  if (i >= width()) {
    const std::size_t end = text_.find_last_not_of(' ');
    i = std::max(end == std::string::npos ? 0 : static_cast<int>(end) + 1, cursor_);
  }
  return std::clamp(i, 0, last());
}

}  // namespace talveron::screen
