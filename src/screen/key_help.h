#pragma once
// What a screen's keys do, as constant data beside the screen's table: the key line under the
// display and the help window that F1 opens over the screen both come from it.
//
//   constexpr KeyHelp kFormKeys[] = {
//       {"Enter", "Next", "The next field (also Down)"},
//       {"Ctrl+X", "", "Leave without writing (also Ctrl+Esc)"},  // in the help window only
//   };
//   constexpr ScreenDef kForm = floating_window(8, 36, 0x0F, kFormItems).with_keys(kFormKeys);
//
// The key line names each key with its brief, "Enter Next  Up Back", in the table's order. When
// they do not all fit in its 80 columns it keeps the shortest, so that it names as many keys as
// it can ("F1 Help", which leads to the rest, is among the shortest). The help window gives every
// key of the table with its meaning, one a line.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/platform.h"

namespace talveron::screen {

struct KeyHelp {
  std::string_view key;      // as the user presses it: "Ins", "Ctrl+X", "Up/Down"
  std::string_view brief;    // what it does, on the key line; empty: in the help window only
  std::string_view meaning;  // what it does, in the help window
};

// The key line's colours: the keys stand out in white, as without colour they stand out in
// bold; the rest is the display's light grey on black. A note is yellow.
inline constexpr std::uint8_t kKeyLineKey = 0x0F;
inline constexpr std::uint8_t kKeyLineText = 0x07;
inline constexpr std::uint8_t kKeyLineNote = 0x0E;

// Blanks between two keys on the key line, and before its aside.
inline constexpr int kKeyLineGap = 2;

// The key line of a screen: the keys with a brief that fit, in the table's order, from column 1;
// the aside (a list's record count) at the right end, when it fits, room for it kept first. A
// note (what to do where no key helps) takes the place of the keys and the aside.
platform::KeyLine compose_key_line(std::span<const KeyHelp> keys, std::string_view note,
                                   std::string_view aside);

// The column of the meanings in the help window, counted from its keys' column: after the
// longest key and a blank, and at least kHelpKeyWidth ("Ins       Add a record").
inline constexpr int kHelpKeyWidth = 10;
int help_key_width(std::span<const KeyHelp> keys);

}  // namespace talveron::screen
