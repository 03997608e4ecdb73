/*
 * Turns buffered terminal bytes into tokens and the tokens into queued DecodedInput values. feed()
 * appends bytes and notes the time; next() runs scan() on the pending bytes, consumes the token's
 * length and queues what it means. The scanners depend only on their arguments: an unfinished
 * token consumes nothing, so it is scanned again from its first byte when more input comes, or
 * with at_end set once its timeout has passed. deadline() runs the same scan to tell the caller
 * when to come back. Paste and discard are the two modes that last from one token to the next.
 */
#include "platform/terminal/key_decoder.h"

#include "platform/cp437.h"

namespace talveron::terminal {
namespace {

constexpr unsigned char kEscape = 0x1B;
// Compared with an index counted from the first ESC, so the introducer bytes count towards the
// limit.
constexpr std::size_t kMaxSequenceLength = 64;  // longer CSI input is garbage: discarded
constexpr std::string_view kPasteEndMarker = "\x1b[201~";

// One piece of input: its length in bytes and what it means, or the news that it is unfinished.
struct Token {
  enum class Kind {
    kNothing,
    kPress,
    kKittyFlags,
    kDeviceAttributes,
    kModeReport,
    kPasteStart,
    kPasteEnd,
    kDiscard
  };
  Kind kind = Kind::kNothing;
  std::size_t length = 0;
  // While this is set, length is 0 and kind is kNothing; next() must wait or rescan with at_end,
  // not consume.
  bool incomplete = false;
  std::int64_t timeout_ms = 0;  // for an unfinished token: how long to wait for the rest
  KeyPress press;
  int value = 0;
  int state = 0;
};

Token token(Token::Kind kind, std::size_t length) {
  Token t;
  t.kind = kind;
  t.length = length;
  return t;
}
Token nothing(std::size_t length) { return token(Token::Kind::kNothing, length); }
Token unfinished(std::int64_t timeout_ms) {
  Token t;
  t.incomplete = true;
  t.timeout_ms = timeout_ms;
  return t;
}
Token pressed(std::size_t length, KeyPress press) {
  Token t = token(Token::Kind::kPress, length);
  t.press = press;
  return t;
}
Token pressed(std::size_t length, NamedKey named, int mods) {
  return pressed(length, KeyPress{named, 0, mods});
}

// Where char is signed, a byte from 0x80 up would be negative and pass tests such as c < 0x20, so
// the scanners compare bytes through this.
unsigned char at(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }

// Numeric parameters of a CSI or SS3 sequence: up to 4, each with up to 3 colon-separated
// parts. An omitted number is 0.
struct Params {
  static constexpr int kMax = 4;
  static constexpr int kParts = 3;
  int value[kMax][kParts] = {};
  int count = 0;
  bool malformed = false;  // too many numbers, or a private marker in the middle

  // A missing parameter reads as 0, just like an omitted one; callers that must tell them apart
  // look at count. Only index is checked, so part must stay below kParts.
  int get(int index, int part = 0) const { return index < count ? value[index][part] : 0; }
};

// Splits at semicolons into numbers and at colons into parts: "1;5:3" gives count 2 with
// value[0][0] = 1, value[1][0] = 5 and value[1][1] = 3. Empty text gives count 0, but a lone ";"
// gives count 2 with both numbers 0.
Params parse_params(std::string_view text) {
  Params p;
  if (text.empty()) return p;
  p.count = 1;
  int part = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      int& v = p.value[p.count - 1][part];
      // Further digits are ignored once v reaches 10,000,000, so v never exceeds 99,999,999 and
      // cannot overflow an int.
      v = v >= 10'000'000 ? v : v * 10 + (c - '0');
    } else if (c == ';') {
      if (p.count == Params::kMax) return p.malformed = true, p;
      ++p.count;
      part = 0;
    } else if (c == ':') {
      if (part + 1 == Params::kParts) return p.malformed = true, p;
      ++part;
    } else {
      return p.malformed = true, p;
    }
  }
  return p;
}

// Modifiers of a report whose modifier parameter is params[index]; a key release (kitty's event
// type 3) reports nothing.
bool report_mods(const Params& p, int index, int extra, int& mods) {
  // An omitted event type reads as 0 and passes as a press, as do 1 (press) and 2 (repeat). On
  // false, mods is left untouched.
  if (p.get(index, 1) == 3) return false;
  mods = modifiers_from_parameter(p.get(index)) | extra;
  return true;
}

// Serves both CSI and SS3 sequences. P is F1 here, so csi_meaning has to pick out st's Del before
// it asks this function.
std::optional<NamedKey> csi_letter_key(char final_byte) {
  switch (final_byte) {
    case 'A':
      return NamedKey::kUp;
    case 'B':
      return NamedKey::kDown;
    case 'C':
      return NamedKey::kRight;
    case 'D':
      return NamedKey::kLeft;
    case 'H':
      return NamedKey::kHome;
    case 'F':
      return NamedKey::kEnd;
    case 'P':
      return NamedKey::kF1;
    case 'Q':
      return NamedKey::kF2;
    case 'R':
      return NamedKey::kF3;
    case 'S':
      return NamedKey::kF4;
    default:
      return std::nullopt;
  }
}

// CSI n ~ (xterm, VT220, tmux, Linux console) and rxvt's CSI n $ ^ @.
std::optional<NamedKey> csi_number_key(int n) {
  // The numbering skips 16 and 22, so the function keys cannot be computed as an offset from 11.
  switch (n) {
    case 1:
    case 7:
      return NamedKey::kHome;
    case 2:
      return NamedKey::kIns;
    case 3:
      return NamedKey::kDel;
    case 4:
    case 8:
      return NamedKey::kEnd;
    case 5:
      return NamedKey::kPgUp;
    case 6:
      return NamedKey::kPgDn;
    case 11:
      return NamedKey::kF1;
    case 12:
      return NamedKey::kF2;
    case 13:
      return NamedKey::kF3;
    case 14:
      return NamedKey::kF4;
    case 15:
      return NamedKey::kF5;
    case 17:
      return NamedKey::kF6;
    case 18:
      return NamedKey::kF7;
    case 19:
      return NamedKey::kF8;
    case 20:
      return NamedKey::kF9;
    case 21:
      return NamedKey::kF10;
    case 23:
      return NamedKey::kF11;
    case 24:
      return NamedKey::kF12;
    default:
      return std::nullopt;
  }
}

// The letter gives only the arrow. The modifier depends on the introducer, so the caller adds it:
// Shift after CSI, Ctrl after SS3.
std::optional<NamedKey> rxvt_arrow(char final_byte) {
  switch (final_byte) {
    case 'a':
      return NamedKey::kUp;
    case 'b':
      return NamedKey::kDown;
    case 'c':
      return NamedKey::kRight;
    case 'd':
      return NamedKey::kLeft;
    default:
      return std::nullopt;
  }
}

// A complete CSI sequence of `length` bytes; extra holds Alt when an ESC came before it.
// `intermediates` are the bytes between the parameters and the final byte.
Token csi_meaning(std::size_t length, char marker, const Params& p, std::string_view intermediates,
                  char final_byte, int extra, bool kitty_keys) {
  if (p.malformed) return nothing(length);
  if (marker == '?' && intermediates.empty()) {
    if (final_byte == 'u') {
      Token t = token(Token::Kind::kKittyFlags, length);
      t.value = p.get(0);
      return t;
    }
    if (final_byte == 'c') return token(Token::Kind::kDeviceAttributes, length);
  }
  // Exactly two numbers are required: CSI ? 2004 ; 1 $ y gives value 2004 and state 1.
  if (marker == '?' && intermediates == "$" && final_byte == 'y' && p.count == 2) {
    Token t = token(Token::Kind::kModeReport, length);
    t.value = p.get(0);
    t.state = p.get(1);
    return t;
  }
  // Past this point the sequence can only be a key. rxvt's CSI 3 $ gets here because scan_csi
  // treats that $ as the final byte, which leaves intermediates empty.
  if (marker != 0 || !intermediates.empty()) return nothing(length);

  int mods = 0;
  KeyPress press;
  switch (final_byte) {
    case '~':
      if (p.get(0) == 200) return token(Token::Kind::kPasteStart, length);
      // For example, CSI 27;5;105~ is Ctrl with code 105, the letter i.
      if (p.get(0) == 27) {  // modifyOtherKeys: CSI 27 ; m ; code ~
        if (!report_mods(p, 1, extra, mods) || !press_for_key_number(p.get(2), mods, press))
          return nothing(length);
        return pressed(length, press);
      }
      if (auto key = csi_number_key(p.get(0)); key && report_mods(p, 1, extra, mods))
        return pressed(length, *key, mods);
      return nothing(length);
    case '$':
    case '^':
    case '@': {  // rxvt: Shift, Ctrl, Ctrl+Shift
      int rxvt = final_byte == '$' ? kShift : final_byte == '^' ? kCtrl : kCtrl | kShift;
      // The final byte already carries the modifier, so a second parameter makes the sequence
      // unknown. CSI 7 ^ is Ctrl+Home.
      if (auto key = csi_number_key(p.get(0)); key && p.count <= 1)
        return pressed(length, *key, rxvt | extra);
      return nothing(length);
    }
    case 'u':  // kitty: CSI code ; m u
      // Only the first colon part of the code is used; alternate codes after it are ignored. CSI
      // 97:65;2u is therefore the letter a with Shift, which translate() raises to A.
      if (!report_mods(p, 1, extra, mods) || !press_for_key_number(p.get(0), mods, press))
        return nothing(length);
      return pressed(length, press);
    case 'Z':
      // Plain CSI Z has no parameters, so Shift comes from extra. CSI 1;5Z adds Ctrl, but Tab has
      // no Ctrl code and still comes out as Shift+Tab.
      return report_mods(p, 1, extra | kShift, mods) ? pressed(length, NamedKey::kTab, mods)
                                                     : nothing(length);
    case 'h':
    case 'l':  // st's Ins (Shift+Ins) while the keypad is in its normal mode: CSI 4 h (4 l)
      return p.count == 1 && p.get(0) == 4 ? pressed(length, NamedKey::kIns, extra)
                                           : nothing(length);
    case 'P':  // F1 in kitty's protocol; st's Del while the keypad is in its normal mode
      // With parameters it is a function key even outside kitty's protocol: CSI 1;2P goes on to
      // csi_letter_key and becomes Shift+F1.
      if (p.count == 0 && !kitty_keys) return pressed(length, NamedKey::kDel, extra);
      break;
    default:
      break;
  }
  // The first number must be omitted or 1. This keeps a cursor position answer such as CSI 24;80R
  // from being taken for F3.
  if (auto key = csi_letter_key(final_byte); key && p.get(0) <= 1) {
    return report_mods(p, 1, extra, mods) ? pressed(length, *key, mods) : nothing(length);
  }
  if (auto key = rxvt_arrow(final_byte); key && p.count == 0)
    return pressed(length, *key, kShift | extra);
  return nothing(length);
}

// A CSI sequence whose parameters start at b[i] (after ESC [).
Token scan_csi(std::string_view b, std::size_t i, int extra, bool at_end, bool kitty_keys) {
  const std::size_t n = b.size();
  // When the wait is over, the whole unfinished sequence is dropped, ESC included, so its remains
  // are not typed as text.
  if (i >= n) return at_end ? nothing(n) : unfinished(KeyDecoder::kSequenceTimeoutMs);
  if (b[i] == '[') {  // Linux console F1-F5: CSI [ A .. CSI [ E
    if (i + 1 >= n) return at_end ? nothing(n) : unfinished(KeyDecoder::kSequenceTimeoutMs);
    unsigned char c = at(b, i + 1);
    // The length stops before c, so a control byte such as the ESC of the next key is read again
    // as new input.
    if (c < 0x20 || c >= 0x7F) return nothing(i + 1);
    // Relies on kF1 to kF5 being consecutive enumerators: C is two past A and gives F3.
    if (c >= 'A' && c <= 'E')
      return pressed(i + 2, static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + (c - 'A')),
                     extra);
    return nothing(i + 2);
  }
  char marker = 0;
  if (b[i] == '<' || b[i] == '=' || b[i] == '>' || b[i] == '?') marker = b[i++];
  const std::size_t params_begin = i;
  std::size_t params_end = std::string_view::npos;
  bool intermediates = false;
  for (; i < n; ++i) {
    // The first i bytes are dropped now. The byte at i stays pending, and next() goes on in
    // discard mode until the sequence ends.
    if (i > kMaxSequenceLength) return token(Token::Kind::kDiscard, i);
    unsigned char c = at(b, i);
    // A parameter byte after an intermediate is not accepted here and falls through to the return
    // that ends the sequence. A marker in the middle does pass, and parse_params then reports it
    // as malformed.
    if (c >= 0x30 && c <= 0x3F && !intermediates) continue;
    // The first byte that is no parameter fixes where the parameters end, even if more
    // intermediates follow.
    if (params_end == std::string_view::npos) params_end = i;
    if (c == '$' && marker == 0 && !intermediates) break;  // rxvt's Shift form ends here
    if (c >= 0x20 && c <= 0x2F) {
      intermediates = true;
      continue;
    }
    if (c >= 0x40 && c <= 0x7E) break;
    // For ESC [ 1 followed by ESC [ A, i is 3: the broken start is dropped and the second ESC then
    // begins a normal Up key.
    return nothing(i);  // not part of any sequence: read it again as new input
  }
  if (i >= n) return at_end ? nothing(n) : unfinished(KeyDecoder::kSequenceTimeoutMs);
  Params p = parse_params(b.substr(params_begin, params_end - params_begin));
  return csi_meaning(i + 1, marker, p, b.substr(params_end, i - params_end), b[i], extra,
                     kitty_keys);
}

Token ss3_meaning(std::size_t length, const Params& p, char final_byte, int extra) {
  if (p.malformed) return nothing(length);
  // The modifier is the last number, whatever its position: ESC O 5 P and ESC O 1;5 P are both
  // Ctrl+F1.
  int mods = modifiers_from_parameter(p.count ? p.get(p.count - 1) : 0) | extra;
  if (auto key = csi_letter_key(final_byte)) return pressed(length, *key, mods);
  if (auto key = rxvt_arrow(final_byte)) return pressed(length, *key, mods | kCtrl);
  // The letters run in step with the digits: 's' is three past 'p' and gives '3'.
  if (final_byte >= 'p' && final_byte <= 'y')  // keypad digits in application mode
    return pressed(length,
                   KeyPress{NamedKey::kNone, static_cast<char32_t>('0' + final_byte - 'p'), mods});
  switch (final_byte) {
    case 'M':
      return pressed(length, NamedKey::kEnter, mods);
    case 'j':
      return pressed(length, NamedKey::kKeypadStar, mods);
    case 'k':
      return pressed(length, NamedKey::kKeypadPlus, mods);
    case 'm':
      return pressed(length, NamedKey::kKeypadMinus, mods);
    case 'o':
      return pressed(length, KeyPress{NamedKey::kNone, '/', mods});
    case 'n':
      return pressed(length, KeyPress{NamedKey::kNone, '.', mods});
    case 'l':
      return pressed(length, KeyPress{NamedKey::kNone, ',', mods});
    case 'X':
      return pressed(length, KeyPress{NamedKey::kNone, '=', mods});
    default:
      return nothing(length);
  }
}

// An SS3 sequence whose body starts at b[i] (after ESC O); old xterms put modifiers there too.
Token scan_ss3(std::string_view b, std::size_t i, int extra, bool at_end) {
  const std::size_t n = b.size();
  const std::size_t params_begin = i;
  for (; i < n; ++i) {
    if (i > kMaxSequenceLength) return token(Token::Kind::kDiscard, i);
    unsigned char c = at(b, i);
    if ((c >= '0' && c <= '9') || c == ';') continue;
    if (c >= 0x40 && c <= 0x7E) break;
    return nothing(i);
  }
  if (i >= n) return at_end ? nothing(n) : unfinished(KeyDecoder::kSequenceTimeoutMs);
  return ss3_meaning(i + 1, parse_params(b.substr(params_begin, i - params_begin)), b[i], extra);
}

// A UTF-8 character starting at b[i].
Token scan_utf8(std::string_view b, std::size_t i, int extra, bool at_end) {
  unsigned char lead = at(b, i);
  // The lead byte's high bits give the length: 0xC3 needs 2 bytes, 0xE2 needs 3. A stray
  // continuation byte or a lead from 0xF8 up gives 0 and is dropped, along with an Alt prefix if
  // there was one.
  std::size_t need = (lead & 0xE0) == 0xC0   ? 2
                     : (lead & 0xF0) == 0xE0 ? 3
                     : (lead & 0xF8) == 0xF0 ? 4
                                             : 0;
  if (need == 0) return nothing(i + 1);
  if (b.size() - i < need) {
    // k stops at the first byte that cannot continue the character. If there is one, waiting is
    // pointless: E2 41 drops E2 and leaves the A, while E2 82 alone waits for its third byte.
    std::size_t k = i + 1;
    while (k < b.size() && (at(b, k) & 0xC0) == 0x80) ++k;
    if (k < b.size() || at_end) return nothing(k);
    return unfinished(KeyDecoder::kSequenceTimeoutMs);
  }
  // decode_utf8 takes pos by reference, and where it leaves pos is the token's end on failure too.
  // For a character at the start of the buffer it must move pos forward, or next() would scan the
  // same bytes forever.
  std::size_t pos = i;
  auto ch = cp437::decode_utf8(b, pos);
  if (!ch) return nothing(pos);
  return pressed(pos, KeyPress{NamedKey::kNone, *ch, extra});
}

// A single key after an ESC prefix (Alt), or the ESC alone.
Token scan_escape(std::string_view b, bool at_end, bool kitty_keys) {
  const std::size_t n = b.size();
  // Takes only the first ESC, so whatever follows is scanned as new input.
  const Token esc_key = pressed(1, NamedKey::kEsc, 0);
  if (n == 1) return at_end ? esc_key : unfinished(KeyDecoder::kEscTimeoutMs);
  unsigned char c = at(b, 1);
  if (c == '[') return scan_csi(b, 2, 0, at_end, kitty_keys);
  if (c == 'O') {
    // Two bytes could be Alt+O or the start of an SS3 sequence, hence the short wait. Once a third
    // byte is there, the sequence timeout applies instead.
    if (n == 2)
      return at_end ? pressed(2, KeyPress{NamedKey::kNone, 'O', kAlt})
                    : unfinished(KeyDecoder::kEscTimeoutMs);
    return scan_ss3(b, 2, 0, at_end);
  }
  if (c == kEscape) {  // ESC ESC [ ... is Alt with a sequence; otherwise two Esc presses
    // After the timeout this yields the first Esc. The second ESC is then a lone one whose wait,
    // counted from the same feed, is also over, so both presses come out without further delay.
    if (n == 2) return at_end ? esc_key : unfinished(KeyDecoder::kEscTimeoutMs);
    unsigned char c2 = at(b, 2);
    if (c2 == '[') return scan_csi(b, 3, kAlt, at_end, kitty_keys);
    if (c2 == 'O') {
      if (n == 3) return at_end ? esc_key : unfinished(KeyDecoder::kEscTimeoutMs);
      return scan_ss3(b, 3, kAlt, at_end);
    }
    // ESC ESC a therefore gives Esc, then Alt+a from the second ESC.
    return esc_key;
  }
  // Must come before the control test below, which would turn it into Alt+Tab.
  if (c == 0x09) return pressed(2, NamedKey::kTab, kShift);  // Linux console Shift+Tab
  if (c < 0x20 || c == 0x7F) {
    KeyPress press = press_for_control(c);
    // Adds to the press's own modifiers: ESC 0x01 keeps its Ctrl and becomes Ctrl+Alt+a.
    press.mods |= kAlt;
    return pressed(2, press);
  }
  if (c < 0x80) return pressed(2, KeyPress{NamedKey::kNone, c, kAlt});
  return scan_utf8(b, 1, kAlt, at_end);
}

// b must not be empty; next() and deadline() check that before they scan.
Token scan_ground(std::string_view b, bool at_end, bool kitty_keys) {
  unsigned char c = at(b, 0);
  if (c == kEscape) return scan_escape(b, at_end, kitty_keys);
  if (c < 0x20 || c == 0x7F) return pressed(1, press_for_control(c));
  if (c < 0x80) return pressed(1, KeyPress{NamedKey::kNone, c, 0});
  return scan_utf8(b, 0, 0, at_end);
}

// Inside a bracketed paste: characters, the end marker, and dropped controls.
Token scan_paste(std::string_view b, bool at_end) {
  unsigned char c = at(b, 0);
  if (c == kEscape) {
    if (b.starts_with(kPasteEndMarker))
      return token(Token::Kind::kPasteEnd, kPasteEndMarker.size());
    // A marker may arrive in pieces, so any prefix of it waits.
    if (kPasteEndMarker.starts_with(b) && !at_end)
      return unfinished(KeyDecoder::kSequenceTimeoutMs);
    // A timed-out prefix is dropped whole. Otherwise only the ESC goes and the rest is pasted
    // text: ESC [ A gives the characters [ and A, not Up.
    return nothing(kPasteEndMarker.starts_with(b) ? b.size() : 1);
  }
  // Tabs and line ends are dropped as well, so pasted text cannot press Enter.
  if (c < 0x20 || c == 0x7F) return nothing(1);
  if (c < 0x80) return pressed(1, KeyPress{NamedKey::kNone, c, 0});
  return scan_utf8(b, 0, 0, at_end);
}

Token scan(std::string_view b, bool in_paste, bool at_end, bool kitty_keys) {
  return in_paste ? scan_paste(b, at_end) : scan_ground(b, at_end, kitty_keys);
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::int64_t now_ms) {
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  buffer_.append(bytes);
  // Timeouts run from the latest feed, not from a sequence's first byte, so each new piece
  // restarts the wait.
  last_feed_ms_ = now_ms;
}

// The view points into buffer_, so it must not be used after feed() or consume() has changed the
// buffer.
std::string_view KeyDecoder::pending() const { return std::string_view(buffer_).substr(start_); }

void KeyDecoder::consume(std::size_t length) {
  start_ += length;
  if (start_ >= buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > 4096 && start_ > buffer_.size() / 2) {
    // Erasing moves the bytes that remain. Waiting until over 4096 bytes, and over half the
    // buffer, are decoded keeps a large paste from being shifted for each character.
    buffer_.erase(0, start_);
    start_ = 0;
  }
}

// In discard mode, drops one byte of the overlong sequence; false when no byte is there.
bool KeyDecoder::skip_discarded_byte() {
  std::string_view b = pending();
  if (b.empty()) return false;
  unsigned char c = at(b, 0);
  // A control byte or one from 0x7F up is left in place: it ends the discard and is scanned as new
  // input.
  if (c >= 0x20 && c <= 0x7E) consume(1);
  if (c < 0x20 || c > 0x3F) discarding_ = false;  // the final byte, or a byte of new input
  // True even if nothing was consumed, since discarding_ is then off and next() can go on to scan
  // the byte.
  return true;
}

std::optional<DecodedInput> KeyDecoder::next(std::int64_t now_ms) {
  // Many tokens queue nothing, such as paste markers or unknown sequences, so scanning goes on
  // until an input is queued or the bytes run out.
  while (out_.empty()) {
    if (discarding_ && skip_discarded_byte()) continue;
    std::string_view b = pending();
    if (b.empty()) {
      // Checked only with no bytes pending, so text already received is still decoded as part of
      // the paste, however late next() is called.
      if (in_paste_ && now_ms - last_feed_ms_ >= kPasteIdleTimeoutMs) in_paste_ = false;
      if (discarding_ && now_ms - last_feed_ms_ >= kSequenceTimeoutMs) discarding_ = false;
      return std::nullopt;
    }
    Token t = scan(b, in_paste_, false, kitty_keys_);
    if (t.incomplete) {
      if (now_ms - last_feed_ms_ < t.timeout_ms) return std::nullopt;
      // With at_end set no scanner answers unfinished, so one rescan settles the token.
      t = scan(b, in_paste_, true, kitty_keys_);
    }
    consume(t.length);
    switch (t.kind) {
      case Token::Kind::kNothing:
        break;
      case Token::Kind::kPress: {
        Translation tr = translate(t.press);
        if (tr.kind == Translation::Kind::kKey)
          out_.push_back({DecodedInput::Kind::kKey, tr.value});
        if (tr.kind == Translation::Kind::kUnmappable)
          out_.push_back({DecodedInput::Kind::kUnmappable, tr.value});
        break;
      }
      case Token::Kind::kKittyFlags:
        out_.push_back({DecodedInput::Kind::kKittyFlags, t.value});
        break;
      case Token::Kind::kDeviceAttributes:
        out_.push_back({DecodedInput::Kind::kDeviceAttributes, 0});
        break;
      case Token::Kind::kModeReport:
        if (awaiting_mode_reports_)
          out_.push_back({DecodedInput::Kind::kModeReport, t.value, t.state});
        break;
      case Token::Kind::kPasteStart:
        in_paste_ = true;
        break;
      case Token::Kind::kPasteEnd:
        in_paste_ = false;
        break;
      case Token::Kind::kDiscard:
        discarding_ = true;
        break;
    }
  }
  DecodedInput input = out_.front();
  out_.pop_front();
  return input;
}

std::optional<std::int64_t> KeyDecoder::deadline() const {
  std::string_view b = pending();
  if (!b.empty() && !discarding_) {
    Token t = scan(b, in_paste_, false, kitty_keys_);
    // A complete token gives the time of the last feed, which has already come, so the caller
    // returns to next() at once.
    return t.incomplete ? last_feed_ms_ + t.timeout_ms : last_feed_ms_;
  }
  if (!b.empty()) return last_feed_ms_;
  if (in_paste_) return last_feed_ms_ + kPasteIdleTimeoutMs;
  if (discarding_) return last_feed_ms_ + kSequenceTimeoutMs;
  return std::nullopt;
}

}  // namespace talveron::terminal
