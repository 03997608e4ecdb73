/*
 * Draws the keys and pauses that a random test run feeds to the program, and turns key codes back
 * into text for its failure report. A key comes from a weighted table, whose entries hold either a
 * fixed code or a function that draws one. All randomness comes from the caller's generator and
 * nothing is kept between calls, so the order and number of draws decide what a given seed
 * produces. Adding, removing or reordering draws therefore changes the run that a seed replays.
 */
#include "tests/app/monkey_keys.h"

#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "platform/key_codes.h"

namespace talveron::app::testing {
namespace {

using namespace keys;

// Keys the program has no use for, or uses in one place only.
int rare_key(std::mt19937_64& random) {
  static constexpr std::array kOthers = {
      kKeypadStar, kKeypadMinus,    kKeypadPlus,       kShiftEsc,
      kShiftEnter, kShiftBackspace, kCtrlBackspace,    kCtrlPrtSc,
      kCtrlHome,   kCtrlEnd,        kCtrlLeft,         kCtrlRight,
      kCtrlSpace,  kCtrlQ,          kShiftKeypadMinus, kShiftKeypadPlus};
  // Six kinds, equally likely; the default case takes the last, so a new case needs a higher upper
  // bound here.
  std::uniform_int_distribution<int> pick(0, 5);
  switch (pick(random)) {
    case 0:
      return f(std::uniform_int_distribution<int>(1, 12)(random));
    case 1: {
      // Drawing in two separate statements fixes the order of the draws, which function arguments
      // would leave unspecified.
      const int n = std::uniform_int_distribution<int>(1, 12)(random);
      const int modifier = std::uniform_int_distribution<int>(0, 2)(random);
      return modifier == 0 ? ctrl_f(n) : modifier == 1 ? alt_f(n) : shift_f(n);
    }
    case 2:
      return alt(static_cast<char>(std::uniform_int_distribution<int>('A', 'Z')(random)));
    case 3:
      return ctrl(static_cast<char>(std::uniform_int_distribution<int>('A', 'Z')(random)));
    case 4:  // punctuation, box characters, accented letters, the no-break space
      return std::uniform_int_distribution<int>(33, 255)(random);
    default:
      return kOthers[std::uniform_int_distribution<std::size_t>(0, kOthers.size() - 1)(random)];
  }
}

int letter(std::mt19937_64& random) {
  // One draw covers both cases: 25 gives 'Z', 26 gives 'a' and 51 gives 'z'.
  const int c = std::uniform_int_distribution<int>(0, 51)(random);
  return c < 26 ? 'A' + c : 'a' + (c - 26);
}

int digit(std::mt19937_64& random) { return std::uniform_int_distribution<int>('0', '9')(random); }

struct Weighted {
  int weight;  // relative to the sum of all
  int key;     // 0: drawn by the function instead
  // When set, this wins over the key field.
  int (*draw)(std::mt19937_64&) = nullptr;
};

// The weights add up to 184, so Enter comes about 16 times in 184 keys, and each of the six kinds
// in rare_key about once.
constexpr std::array kMix = {
    Weighted{14, kUp},  Weighted{14, kDown},      Weighted{3, kLeft},      Weighted{3, kRight},
    Weighted{7, kPgUp}, Weighted{7, kPgDn},       Weighted{3, kCtrlPgUp},  Weighted{3, kCtrlPgDn},
    Weighted{4, kHome}, Weighted{4, kEnd},        Weighted{16, kEnter},    Weighted{10, kEsc},
    Weighted{6, kIns},  Weighted{6, kDel},        Weighted{4, kCtrlEnter}, Weighted{7, kBackspace},
    Weighted{2, kTab},  Weighted{2, kShiftTab},   Weighted{36, 0, letter}, Weighted{20, 0, digit},
    Weighted{2, ' '},   Weighted{4, kShiftSpace}, Weighted{1, kCtrlEsc},   Weighted{6, 0, rare_key},
};

constexpr int total_weight() {
  int sum = 0;
  for (const Weighted& w : kMix) sum += w.weight;
  return sum;
}

}  // namespace

int random_key(std::mt19937_64& random) {
  int at = std::uniform_int_distribution<int>(0, total_weight() - 1)(random);
  // Walks the table, taking off each weight passed. A draw of 30 drops to 16 after Up and to 2
  // after Down, which is below Left's 3, so Left is returned.
  for (const Weighted& w : kMix) {
    if (at < w.weight) return w.draw != nullptr ? w.draw(random) : w.key;
    at -= w.weight;
  }
  // Not reached, since the draw stays below the sum of the weights; it gives the function a value
  // on every path.
  return kEnter;
}

std::int64_t random_gap(std::mt19937_64& random) {
  // Of 100 draws, 60 give a short gap, 36 a middling one and 4 a long one. Gaps of 451 to 549 ms
  // are never drawn, which keeps keys clear of the half-second boundary itself.
  const int kind = std::uniform_int_distribution<int>(0, 99)(random);
  if (kind < 60) return std::uniform_int_distribution<std::int64_t>(0, 450)(random);
  if (kind < 96) return std::uniform_int_distribution<std::int64_t>(550, 3'000)(random);
  return std::uniform_int_distribution<std::int64_t>(3'000, 600'000)(random);
}

bool leaves_menu(int key) { return key == kEsc || key == kCtrlEsc; }

std::string key_name(int key) {
  static constexpr std::pair<int, std::string_view> kNames[] = {
      {kEsc, "Esc"},
      {kEnter, "Enter"},
      {kBackspace, "Backspace"},
      {kTab, "Tab"},
      {kKeypadStar, "Keypad*"},
      {kHome, "Home"},
      {kUp, "Up"},
      {kPgUp, "PgUp"},
      {kKeypadMinus, "Keypad-"},
      {kLeft, "Left"},
      {kRight, "Right"},
      {kKeypadPlus, "Keypad+"},
      {kEnd, "End"},
      {kDown, "Down"},
      {kPgDn, "PgDn"},
      {kIns, "Ins"},
      {kDel, "Del"},
      {kShiftEsc, "Shift+Esc"},
      {kShiftEnter, "Shift+Enter"},
      {kShiftBackspace, "Shift+Backspace"},
      {kShiftTab, "Shift+Tab"},
      {kShiftKeypadMinus, "Shift+Keypad-"},
      {kShiftKeypadPlus, "Shift+Keypad+"},
      {kCtrlEsc, "Ctrl+Esc"},
      {kCtrlEnter, "Ctrl+Enter"},
      {kCtrlBackspace, "Ctrl+Backspace"},
      {kCtrlPrtSc, "Ctrl+PrtSc"},
      {kCtrlHome, "Ctrl+Home"},
      {kCtrlPgUp, "Ctrl+PgUp"},
      {kCtrlLeft, "Ctrl+Left"},
      {kCtrlRight, "Ctrl+Right"},
      {kCtrlEnd, "Ctrl+End"},
      {kCtrlPgDn, "Ctrl+PgDn"},
      {kShiftSpace, "Shift+Space"},
      {kCtrlSpace, "Ctrl+Space"},
  };
  // Exact names come first, so a code listed here never reaches the general rules below.
  for (const auto& [code, name] : kNames) {
    if (code == key) return std::string(name);
  }
  // Built by appending: g++ 12 warns falsely on "text" + std::string in release builds.
  const auto named = [](std::string_view prefix, int number) {
    return std::string(prefix).append(std::to_string(number));
  };
  if (is_character(key)) {
    // Upper-half characters are reported by number, as in "char 200", not as a raw byte whose look
    // depends on the output's encoding.
    if (key >= 128) return named("char ", key);
    return std::string("'").append(1, static_cast<char>(key)).append("'");
  }
  const auto low = static_cast<char>(key & 0xFF);
  // The tests must run from the highest base down, as each checks only a lower bound: 0xA05 gives
  // "Ctrl+F5", but would pass the 0x800 test too.
  if (key >= 0xE00) return named("Shift+F", key - 0xE00);
  if (key >= 0xC00) return named("Alt+F", key - 0xC00);
  if (key >= 0xA00) return named("Ctrl+F", key - 0xA00);
  if (key >= 0x800) return named("F", key - 0x800);
  if (key >= 0x400) return std::string("Alt+").append(1, low);
  if (key >= 0x200) return std::string("Ctrl+").append(1, low);
  return named("key ", key);
}

}  // namespace talveron::app::testing
