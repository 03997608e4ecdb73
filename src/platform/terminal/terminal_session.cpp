#include "platform/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talveron::terminal {
namespace {

// A DEC private mode the session changes: the bytes that set and reset it, the program's value,
// and the value it goes back to where the terminal did not say how it found it.
struct SessionMode {
  int number;
  std::string_view set;
  std::string_view reset;
  bool program_sets;
  bool usually_set;
};

// In the order they are entered and left. Mode 66 (DECNKM) is the keypad's, queried by number
// and switched with DECKPAM and DECKPNM, which more terminals know.
constexpr SessionMode kSessionModes[] = {
    {1036, "\x1b[?1036h", "\x1b[?1036l", true, false},  // metaSendsEscape: Alt as an ESC prefix
    {2004, "\x1b[?2004h", "\x1b[?2004l", true, false},  // bracketed paste
    {66, "\x1b=", "\x1b>", true, false},                // application keypad
    {7, "\x1b[?7h", "\x1b[?7l", false, true},           // autowrap
    {25, "\x1b[?25h", "\x1b[?25l", false, true},        // the cursor, until a frame places it
};

constexpr std::string_view kEnterScreen = "\x1b[?1049h";
constexpr std::string_view kLeaveScreen = "\x1b[0m\x1b[?1049l";  // default colours, main screen

// The terminal's answer for a mode: 0 it does not know the mode, 3 or 4 it cannot be changed.
bool answered_unchangeable(const ModeStates& found, int mode) {
  auto it = found.find(mode);
  return it != found.end() && it->second != 1 && it->second != 2;
}

std::string enter_bytes(const ModeStates& found, std::string_view key_mode) {
  std::string bytes(kEnterScreen);
  for (const SessionMode& m : kSessionModes) {
    if (!answered_unchangeable(found, m.number)) bytes += m.program_sets ? m.set : m.reset;
  }
  return bytes.append(key_mode);
}

std::string leave_bytes(const ModeStates& found, std::string_view key_mode) {
  std::string bytes(key_mode);
  for (const SessionMode& m : kSessionModes) {
    auto it = found.find(m.number);
    if (it == found.end()) {
      bytes += m.usually_set ? m.set : m.reset;
    } else if (it->second == 1 || it->second == 2) {
      bytes += it->second == 1 ? m.set : m.reset;
    }
  }
  return bytes.append(kLeaveScreen);
}

// The writer brackets each frame with these (synchronized output).
constexpr std::string_view kUpdateBegin = "\x1b[?2026h";
constexpr std::string_view kUpdateEnd = "\x1b[?2026l";

termios read_modes(int fd) {
  termios modes{};
  if (::tcgetattr(fd, &modes) != 0)
    throw TerminalError(std::string("Talveron needs a terminal: ") + std::strerror(errno));
  return modes;
}

termios raw_from(termios modes) {
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

void write_fd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) return;  // the terminal is gone; the keyboard wait will notice the hangup
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

TerminalDevice TerminalDevice::open_process_terminal() {
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO))
    return TerminalDevice(STDIN_FILENO, STDOUT_FILENO);
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    throw TerminalError(
        "Talveron needs a terminal: standard input and output are not one, and /dev/tty cannot "
        "be opened (" +
        std::string(std::strerror(errno)) + ").");
  TerminalDevice device(fd, fd);
  device.owned_ = true;
  return device;
}

TerminalDevice::TerminalDevice(TerminalDevice&& other) noexcept
    : in_fd_(other.in_fd_), out_fd_(other.out_fd_), owned_(other.owned_) {
  other.owned_ = false;
}

TerminalDevice::~TerminalDevice() {
  if (!owned_) return;
  ::close(in_fd_);
  if (out_fd_ != in_fd_) ::close(out_fd_);
}

TerminalSession::TerminalSession(int in_fd, int out_fd)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      saved_modes_(read_modes(in_fd)),
      signals_(in_fd, saved_modes_, raw_from(saved_modes_)) {
  termios raw = raw_from(saved_modes_);
  if (::tcsetattr(in_fd, TCSAFLUSH, &raw) != 0) {
    int error = errno;
    signals_.restore_terminal();
    throw TerminalError(std::string("cannot set the terminal's modes: ") + std::strerror(error));
  }
}

TerminalSession::~TerminalSession() { signals_.restore_terminal(); }

std::string TerminalSession::mode_queries() {
  std::string queries;
  for (const SessionMode& m : kSessionModes)
    queries.append("\x1b[?").append(std::to_string(m.number)).append("$p");
  return queries;
}

void TerminalSession::enter(const ModeStates& found, KeyReporting reporting) {
  const bool kitty = reporting == KeyReporting::kKitty;
  const std::string enter = enter_bytes(found, kitty ? "\x1b[>1u" : "\x1b[>4;2m");
  signals_.set_sequences(enter, leave_bytes(found, kitty ? "\x1b[<u" : "\x1b[>4m"));
  write(enter);
}

void TerminalSession::suspend() { signals_.stop_job(); }

TerminalSize TerminalSession::size() const {
  winsize ws{};
  if (::ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0)
    return {25, 80};  // a terminal that does not say: assume the display fits
  return {ws.ws_row, ws.ws_col};
}

// An update counts as open from before the first byte of its begin is written until its end has
// been written whole, so that a way out in between ends it and no other way out does.
void TerminalSession::write(std::string_view bytes) {
  const std::size_t begin = bytes.rfind(kUpdateBegin);
  const std::size_t end = bytes.rfind(kUpdateEnd);
  if (begin != std::string_view::npos) signals_.set_update_open(true);
  if (end == std::string_view::npos || (begin != std::string_view::npos && end < begin)) {
    write_fd(out_fd_, bytes);
    return;
  }
  write_fd(out_fd_, bytes.substr(0, end));
  signals_.close_update(out_fd_, bytes.substr(end), write_fd);
}

}  // namespace talveron::terminal
