#include "platform/terminal/terminal_platform.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/key_codes.h"

namespace talveron::terminal {
namespace {

// The kitty flags and the modes' states are asked first, the primary device attributes last:
// a terminal answers in order, and every terminal answers the last, so that its answer ends the
// wait for the others.
constexpr std::string_view kKittyFlagsQuery = "\x1b[?u";
constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";

}  // namespace

TerminalOptions options_from_environment() {
  TerminalOptions options;
  options.colours = colour_mode_from(std::getenv("COLORTERM"), std::getenv("NO_COLOR"));
  options.charset =
      charset_from_locale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  return options;
}

TerminalPlatform::TerminalPlatform(TerminalOptions options)
    : TerminalPlatform(TerminalDevice::open_process_terminal(), options) {}

TerminalPlatform::TerminalPlatform(TerminalDevice device, TerminalOptions options)
    : device_(std::move(device)),
      session_(device_.in_fd(), device_.out_fd()),
      writer_(options.colours, options.charset) {
  TerminalSize size = session_.size();
  writer_.resize(size.rows, size.cols);
  detect_terminal(options.probe_timeout_ms);
}

// Asks what the terminal offers and how its modes stand, then enters the program's modes.
void TerminalPlatform::detect_terminal(int timeout_ms) {
  decoder_.await_mode_reports(true);
  session_.write(std::string(kKittyFlagsQuery)
                     .append(TerminalSession::mode_queries())
                     .append(kDeviceAttributesQuery));
  std::int64_t end = monotonic_ms() + timeout_ms;
  while (!attributes_answered_) {
    std::int64_t left = end - monotonic_ms();
    if (left <= 0) break;
    if (read_input(static_cast<int>(left))) decode_pending();
  }
  decoder_.await_mode_reports(false);
  kitty_keys_ = kitty_answered_;
  decoder_.set_kitty_keys(kitty_keys_);
  session_.enter(found_modes_, kitty_keys_ ? KeyReporting::kKitty : KeyReporting::kModifyOtherKeys);
}

void TerminalPlatform::present(const platform::Frame& frame, const platform::Cursor& cursor) {
  handle_notices(false);
  session_.write(writer_.present(frame, cursor));
}

int TerminalPlatform::peek() {
  wait(0);
  return key_ready() ? keys_.front() : 0;
}

bool TerminalPlatform::wait(int timeout_ms) {
  const std::int64_t end = monotonic_ms() + timeout_ms;
  for (;;) {
    handle_notices(true);
    read_input(0);  // whatever has arrived already
    decode_pending();
    end_if_asked();
    if (suspend_asked_) {
      suspend_asked_ = false;
      session_.suspend();
      continue;  // resumed: the notice redraws the screen
    }
    if (key_ready()) return true;
    std::int64_t now = monotonic_ms();
    std::int64_t wait_ms = timeout_ms < 0 ? -1 : std::max<std::int64_t>(end - now, 0);
    if (timeout_ms >= 0 && wait_ms == 0) return false;
    if (auto due = decoder_.deadline()) {
      std::int64_t until_due = std::max<std::int64_t>(*due - now, 0);
      wait_ms = wait_ms < 0 ? until_due : std::min(wait_ms, until_due);
    }
    read_input(static_cast<int>(std::min<std::int64_t>(wait_ms, 1 << 30)));
  }
}

int TerminalPlatform::read() {
  while (!wait(-1)) {
  }
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalPlatform::beep(int hz, int /*centiseconds*/) {
  if (hz < 100) return;
  session_.write("\a");  // between whole writes: never inside an escape sequence
}

// Resizes and resumes redraw at once. A terminating signal ends the program here when may_end
// (the keyboard functions); otherwise it stays pending for the next keyboard call.
void TerminalPlatform::handle_notices(bool may_end) {
  SignalNotices notices = session_.take_notices();
  if (notices.resized) {
    TerminalSize size = session_.size();
    writer_.resize(size.rows, size.cols);
  }
  if (notices.resumed) writer_.invalidate();
  if (notices.resized || notices.resumed) session_.write(writer_.refresh());
  if (may_end && notices.terminate_signal)
    throw platform::ProgramExit{128 + notices.terminate_signal, notices.terminate_signal};
}

// Waits up to timeout_ms (-1: no limit) for terminal input or a signal notice, and feeds the
// input that arrived to the decoder. True when input arrived.
//
// The terminal is read no further than the key queue has room: every key is at least one byte,
// so the bytes read never decode into more keys than the queue takes (but for a sequence begun
// in an earlier read). While the queue is full the terminal is not read at all and the keys wait
// in its own buffer; a signal still wakes the wait. Only while the terminal is too small is it
// read on with a full queue, so that Ctrl+C and Ctrl+Q still end the program.
bool TerminalPlatform::read_input(int timeout_ms) {
  char bytes[4096];
  std::size_t room = keys_.size() < kMaxQueuedKeys ? kMaxQueuedKeys - keys_.size() : 0;
  if (room == 0 && !writer_.fits()) room = sizeof bytes;
  room = std::min(room, sizeof bytes);
  pollfd fds[2] = {{session_.input_fd(), POLLIN, 0}, {session_.notice_fd(), POLLIN, 0}};
  if (room == 0) fds[0].fd = -1;  // poll ignores it
  int ready = ::poll(fds, 2, timeout_ms);
  if (ready <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return false;
  ssize_t n = ::read(session_.input_fd(), bytes, room);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (n <= 0) throw platform::ProgramExit{128 + SIGHUP, SIGHUP};  // the terminal hung up
  decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), monotonic_ms());
  return true;
}

// Moves what the decoder has finished into the key queue; one bell for any number of
// characters that have no code page 437 form.
void TerminalPlatform::decode_pending() {
  bool unmappable = false;
  while (auto input = decoder_.next(monotonic_ms())) {
    switch (input->kind) {
      case DecodedInput::Kind::kKey:
        if (input->value == keys::ctrl('C') || (!writer_.fits() && input->value == keys::kCtrlQ)) {
          ending_key_ = input->value;
        } else if (input->value == keys::ctrl('Z')) {
          suspend_asked_ = true;
        } else if (writer_.fits() || keys_.size() < kMaxQueuedKeys) {
          keys_.push_back(input->value);
        } else {
          // Read past a full queue at the too-small message only: the key is lost, as the PC
          // beeps when its type-ahead is full.
          unmappable = true;
        }
        break;
      case DecodedInput::Kind::kUnmappable:
        unmappable = true;
        break;
      case DecodedInput::Kind::kKittyFlags:
        if (!attributes_answered_) kitty_answered_ = true;
        break;
      case DecodedInput::Kind::kDeviceAttributes:
        attributes_answered_ = true;
        break;
      case DecodedInput::Kind::kModeReport:
        found_modes_[input->value] = input->state;
        break;
    }
  }
  if (unmappable) beep(150, 16);
}

// Ends the program for Ctrl+C, as an interrupt, and for Ctrl+Q typed at the too-small message.
void TerminalPlatform::end_if_asked() {
  if (ending_key_ == keys::kCtrlQ) throw platform::ProgramExit{0, 0};
  if (ending_key_ != 0) throw platform::ProgramExit{128 + SIGINT, SIGINT};
}

bool TerminalPlatform::key_ready() const { return writer_.fits() && !keys_.empty(); }

}  // namespace talveron::terminal
