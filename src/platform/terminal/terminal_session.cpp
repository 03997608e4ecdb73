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

// Entering: alternate screen, metaSendsEscape, bracketed paste, autowrap off, cursor hidden.
constexpr std::string_view kEnterModes = "\x1b[?1049h\x1b[?1036h\x1b[?2004h\x1b[?7l\x1b[?25l";
// Leaving, after the key reporting is undone: end any unfinished synchronized update, bracketed
// paste and metaSendsEscape off, autowrap on, default colours, cursor shown, main screen.
constexpr std::string_view kLeaveModes =
    "\x1b[?2026l\x1b[?2004l\x1b[?1036l\x1b[?7h\x1b[0m\x1b[?25h\x1b[?1049l";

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
  update_sequences();
  termios raw = raw_from(saved_modes_);
  if (::tcsetattr(in_fd, TCSAFLUSH, &raw) != 0) {
    int error = errno;
    signals_.restore_terminal();
    throw TerminalError(std::string("cannot set the terminal's modes: ") + std::strerror(error));
  }
  write(kEnterModes);
}

TerminalSession::~TerminalSession() { signals_.restore_terminal(); }

void TerminalSession::use_kitty_keys() {
  key_mode_enter_ = "\x1b[>1u";
  key_mode_leave_ = "\x1b[<u";
  update_sequences();
  write(key_mode_enter_);
}

void TerminalSession::use_modify_other_keys() {
  key_mode_enter_ = "\x1b[>4;2m";
  key_mode_leave_ = "\x1b[>4m";
  update_sequences();
  write(key_mode_enter_);
}

void TerminalSession::update_sequences() {
  signals_.set_sequences(std::string(kEnterModes) + key_mode_enter_,
                         key_mode_leave_ + std::string(kLeaveModes));
}

TerminalSize TerminalSession::size() const {
  winsize ws{};
  if (::ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0)
    return {25, 80};  // a terminal that does not say: assume the display fits
  return {ws.ws_row, ws.ws_col};
}

void TerminalSession::write(std::string_view bytes) const { write_fd(out_fd_, bytes); }

}  // namespace talveron::terminal
