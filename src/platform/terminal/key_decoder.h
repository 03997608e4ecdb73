#pragma once
// The keyboard decoder: terminal input bytes in, key codes out. It is a pure object, fed bytes
// with the time they arrived and asked for what they mean at a given time; it reads no clock and
// does no I/O, so every timing rule is tested with a fed clock.
//
// It accepts every common input form at all times, whatever the terminal was asked for: xterm
// and VT220 keys with modifiers (CSI 1;m X, CSI n;m ~, SS3 X), rxvt (CSI 7~ 8~, CSI n$ n^ n@,
// Ctrl+arrows SS3 a-d), the Linux console's F1-F5 (CSI [A .. [E), kitty's CSI code;m u with its
// keypad numbers, xterm's modifyOtherKeys CSI 27;m;code ~, Alt as an ESC prefix, C0 bytes, UTF-8
// text and bracketed paste (CSI 200~ ... CSI 201~: printable text becomes character keys,
// controls are dropped), and st's forms while the keypad is in its normal mode (Ins CSI 4 h,
// Del CSI P; in kitty's protocol CSI P is F1). It also reports the terminal's answers to the
// start-up queries (kitty flags CSI ? flags u, primary device attributes CSI ? ... c, and, while
// they are awaited, the modes' states CSI ? mode ; state $ y), which are never keys.
//
// Sequences it does not know are swallowed whole; a malformed one ends at the first byte that
// cannot belong to it, and that byte is read again as new input. Nothing blocks later keys:
//  - A lone ESC is the Esc key once kEscTimeoutMs pass without a byte after it; likewise ESC O
//    (Alt+O) and ESC ESC (two Esc presses).
//  - Any other unfinished sequence (ESC [ and parameters, a partial UTF-8 character, part of
//    the paste end marker) is dropped after kSequenceTimeoutMs without bytes.
//  - A paste that never ends is closed after kPasteIdleTimeoutMs without bytes.
// Terminals that report Esc as CSI 27 u (kitty) need no timeout; a raw ESC still resolves after it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/key_mapping.h"

namespace talveron::terminal {

struct DecodedInput {
  enum class Kind {
    kKey,               // value: a key code of platform/key_codes.h
    kUnmappable,        // value: a typed or pasted character with no code page 437 form
    kKittyFlags,        // value: the flags in the terminal's CSI ? flags u answer
    kDeviceAttributes,  // the terminal's primary device attributes answer (CSI ? ... c)
    kModeReport,        // value: a DEC private mode; state: its state in the answer (DECRPM)
  };
  Kind kind = Kind::kKey;
  int value = 0;
  int state = 0;  // of a mode: 0 not known, 1 set, 2 reset, 3 always set, 4 always reset
  friend bool operator==(const DecodedInput&, const DecodedInput&) = default;
};

class KeyDecoder {
 public:
  static constexpr std::int64_t kEscTimeoutMs = 50;
  static constexpr std::int64_t kSequenceTimeoutMs = 500;
  static constexpr std::int64_t kPasteIdleTimeoutMs = 500;

  // Bytes that arrived at now_ms (any split: a sequence may come in pieces).
  void feed(std::string_view bytes, std::int64_t now_ms);

  // The next decoded input as of now_ms, or none when nothing is complete yet. An unfinished
  // sequence whose timeout has passed by now_ms is resolved first.
  std::optional<DecodedInput> next(std::int64_t now_ms);

  // When next() must be called again to resolve unfinished input without new bytes; none when
  // nothing is waiting for a timeout. Meaningful after next() has returned none.
  std::optional<std::int64_t> deadline() const;

  // Whether kitty's keyboard protocol is on: there CSI P is F1, elsewhere st's Del.
  void set_kitty_keys(bool on) { kitty_keys_ = on; }
  // Whether answers to mode queries are awaited (start-up asks); others are swallowed.
  void await_mode_reports(bool on) { awaiting_mode_reports_ = on; }

 private:
  std::string_view pending() const;
  void consume(std::size_t length);
  bool skip_discarded_byte();

  std::string buffer_;  // bytes not yet decoded start at buffer_[start_]
  std::size_t start_ = 0;
  std::int64_t last_feed_ms_ = 0;
  bool in_paste_ = false;
  bool kitty_keys_ = false;
  bool awaiting_mode_reports_ = false;
  bool discarding_ = false;  // inside an overlong CSI sequence: drop it up to its final byte
  std::deque<DecodedInput> out_;
};

}  // namespace talveron::terminal
