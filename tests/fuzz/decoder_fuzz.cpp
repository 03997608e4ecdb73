// libFuzzer target for the keyboard decoder: arbitrary bytes arriving at arbitrary times.
// Input: records of [time step in units of 4 ms][length n][n bytes]. Checks that the decoder
// never crashes, produces only codes of the key table, and that garbage never blocks later
// keys: once every timeout has passed, a typed 'a' comes out as 'a'.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/key_codes.h"
#include "platform/terminal/key_decoder.h"

namespace {

using talveron::terminal::DecodedInput;
using talveron::terminal::KeyDecoder;

bool in(int code, int low, int high) { return code >= low && code <= high; }

bool is_key_code(int c) {
  using namespace talveron::keys;
  return is_character(c) || in(c, kEsc, kCtrlSpace) || c == ctrl('-') || c == ctrl('2') ||
         c == ctrl('6') || in(c, ctrl('A'), ctrl(']')) || c == alt('-') || c == alt('=') ||
         in(c, alt('0'), alt('9')) || in(c, alt('A'), alt('Z')) || in(c, f(1), f(12)) ||
         in(c, ctrl_f(1), ctrl_f(12)) || in(c, alt_f(1), alt_f(12)) ||
         in(c, shift_f(1), shift_f(12));
}

void check(const DecodedInput& input) {
  switch (input.kind) {
    case DecodedInput::Kind::kKey:
      if (!is_key_code(input.value)) std::abort();
      break;
    case DecodedInput::Kind::kUnmappable:
      if (input.value < 0x80 || input.value > 0x10FFFF) std::abort();
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KeyDecoder decoder;
  // Both ways of reading CSI P, and mode reports awaited or not, without a byte of the input.
  decoder.set_kitty_keys(size % 2 == 1);
  decoder.await_mode_reports(size % 3 == 0);
  std::int64_t now = 0;
  std::size_t pos = 0;
  while (pos + 2 <= size) {
    now += 4 * data[pos];
    std::size_t length = std::min<std::size_t>(data[pos + 1], size - pos - 2);
    pos += 2;
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + pos), length), now);
    pos += length;
    while (auto input = decoder.next(now)) check(*input);
    if (auto due = decoder.deadline(); due && *due < now - KeyDecoder::kSequenceTimeoutMs)
      std::abort();
  }
  now += 10'000;
  while (auto input = decoder.next(now)) check(*input);
  if (decoder.deadline()) std::abort();
  decoder.feed("a", now);
  auto a = decoder.next(now);
  if (!a || a->kind != DecodedInput::Kind::kKey || a->value != 'a' || decoder.next(now))
    std::abort();
  return 0;
}
