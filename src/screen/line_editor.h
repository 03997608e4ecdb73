#pragma once
// The editing of an entry field's text over its picture's width: a cursor column, overwrite or
// insert, cursor moves and deletion. Completing, undoing and leaving the field are the input
// step's business; this class only changes the text and the cursor.
//
// Keys: Home and Ctrl+Home go to the first column, End just past the last non-blank character,
// Ctrl+End to the last column; Left and Right move one column; Ctrl+Left and Ctrl+Right go to
// the start of the previous or next word; Tab and Shift+Tab to the next or previous multiple of
// 8 columns within the field; Backspace deletes left of the cursor and Del under it, pulling the
// rest left; a typed character (32 to 255, Shift+Space as a blank) overwrites or, in insert
// mode, pushes the rest right. The cursor never leaves the field: typing in the last column
// keeps it there.

#include <string>
#include <utility>

namespace talveron::screen {

class LineEditor {
 public:
  // `text` is the field's value, exactly as wide as the field (at least one character).
  explicit LineEditor(std::string text) : text_(std::move(text)) {}

  const std::string& text() const { return text_; }
  int cursor() const { return cursor_; }

  // Puts back a text (the value at entry) with the cursor on the first column.
  void reset(std::string text) {
    text_ = std::move(text);
    cursor_ = 0;
  }

  // Applies an editing key. False when the key is no editing key, or when inserting would push
  // a non-blank character out of the field (nothing changes then).
  bool apply(int key, bool insert);

 private:
  int width() const { return static_cast<int>(text_.size()); }
  int last() const { return width() - 1; }
  int word_left() const;
  int word_right() const;

  std::string text_;
  int cursor_ = 0;
};

}  // namespace talveron::screen
