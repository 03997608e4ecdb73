// The terminal comes back as it was found on every way out, checked in child processes on a
// pseudo-terminal: the termios the program found, the main screen, the cursor shown, autowrap,
// no bracketed paste, no Alt prefixing, and the key reporting undone.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/key_codes.h"
#include "pty_program.h"

namespace talveron::terminal {
namespace {

using platform::Cursor;
using platform::Frame;
using Reporting = PtyProgram::KeyReporting;

Frame test_frame() {
  Frame f;
  for (int c = 1; c <= platform::kCols; ++c) f.at(1, c) = {0xCD, 0x1F};
  f.at(12, 30) = {'T', 0x8E};
  return f;
}

[[noreturn]] void throw_uncaught() { throw std::runtime_error("uncaught"); }

void show_frame(TerminalPlatform& p) { p.present(test_frame(), Cursor{true, 12, 31}); }

void expect_back_to_normal(PtyProgram& pty) {
  EXPECT_TRUE(same_modes(pty.current_modes(), pty.original_modes())) << "termios not restored";
  GridEmulator& t = pty.terminal();
  EXPECT_FALSE(t.mode(1049)) << "still on the alternate screen";
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_TRUE(t.mode(7)) << "autowrap left off";
  EXPECT_FALSE(t.mode(2004)) << "bracketed paste left on";
  EXPECT_FALSE(t.mode(1036)) << "metaSendsEscape left on";
  EXPECT_FALSE(t.mode(2026)) << "synchronized output left on";
  EXPECT_EQ(t.kitty_flags_depth(), 0);
  EXPECT_EQ(t.modify_other_keys(), 0);
}

void expect_in_program_modes(PtyProgram& pty, Reporting reporting) {
  termios now = pty.current_modes();
  EXPECT_FALSE(now.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_TRUE(pty.terminal().mode(1049));
  EXPECT_TRUE(pty.terminal().mode(2004));
  EXPECT_FALSE(pty.terminal().mode(7));
  EXPECT_EQ(pty.terminal().kitty_flags_depth(), reporting == Reporting::kKitty ? 1 : 0);
  EXPECT_EQ(pty.terminal().modify_other_keys(), reporting == Reporting::kKitty ? 0 : 2);
}

struct WayOut {
  const char* name;
  PtyProgram::Body body;
  int signal_sent;  // sent by the test once the frame is up; 0: none
  ProgramEnd end;
};

TEST(TerminalSession, TerminalIsRestoredOnEveryWayOut) {
  const WayOut cases[] = {
      {"normal end", show_frame, 0, {false, 0}},
      {"ProgramExit unwinding to main",
       [](TerminalPlatform& p) {
         show_frame(p);
         throw platform::ProgramExit{3, 0};
       },
       0,
       {false, 3}},
      {"SIGTERM while waiting for a key",
       [](TerminalPlatform& p) {
         show_frame(p);
         p.read();
       },
       SIGTERM,
       {true, SIGTERM}},
      {"SIGHUP",
       [](TerminalPlatform& p) {
         show_frame(p);
         p.read();
       },
       SIGHUP,
       {true, SIGHUP}},
      {"SIGINT",
       [](TerminalPlatform& p) {
         show_frame(p);
         p.read();
       },
       SIGINT,
       {true, SIGINT}},
      {"SIGQUIT",
       [](TerminalPlatform& p) {
         show_frame(p);
         p.read();
       },
       SIGQUIT,
       {true, SIGQUIT}},
      {"a crash",
       [](TerminalPlatform& p) {
         show_frame(p);
         ::raise(SIGSEGV);
       },
       0,
       {true, SIGSEGV}},
      {"abort",
       [](TerminalPlatform& p) {
         show_frame(p);
         std::abort();
       },
       0,
       {true, SIGABRT}},
      {"an uncaught exception",
       [](TerminalPlatform& p) {
         show_frame(p);
         [&]() noexcept { throw_uncaught(); }();
       },
       0,
       {true, SIGABRT}},
  };
  for (Reporting reporting : {Reporting::kLegacy, Reporting::kKitty}) {
    for (const WayOut& way : cases) {
      SCOPED_TRACE(std::string(way.name) + (reporting == Reporting::kKitty ? " (kitty)" : ""));
      PtyProgram pty(way.body, reporting);
      pty.read_frames(1);
      if (way.signal_sent) {
        expect_in_program_modes(pty, reporting);
        pty.signal(way.signal_sent);
      }
      ProgramEnd end = pty.wait_end();
      EXPECT_EQ(end.signalled, way.end.signalled);
      EXPECT_EQ(end.code, way.end.code);
      expect_back_to_normal(pty);
    }
  }
}

TEST(TerminalSession, SuspendRestoresAndResumeRedrawsEverything) {
  PtyProgram pty(
      [](TerminalPlatform& p) {
        show_frame(p);
        while (p.read() != keys::kEsc) {
        }
      },
      Reporting::kLegacy);
  pty.read_frames(1);
  pty.signal(SIGTSTP);
  pty.wait_stopped();
  expect_back_to_normal(pty);

  pty.terminal().fill(U'#');  // the shell draws meanwhile
  pty.signal(SIGCONT);
  pty.read_frames(2);
  expect_in_program_modes(pty, Reporting::kLegacy);
  EXPECT_EQ(pty.terminal().frame(), test_frame());
  EXPECT_TRUE(pty.terminal().cursor_visible());
  EXPECT_EQ(pty.terminal().cursor_row(), 12);
  EXPECT_EQ(pty.terminal().cursor_col(), 31);

  pty.type("\x1b");  // a lone Esc ends it
  ProgramEnd end = pty.wait_end();
  EXPECT_FALSE(end.signalled);
  EXPECT_EQ(end.code, 0);
  expect_back_to_normal(pty);
}

TEST(TerminalSession, HangupEndsTheProgramAsSighup) {
  PtyProgram pty(
      [](TerminalPlatform& p) {
        show_frame(p);
        p.read();
      },
      Reporting::kLegacy);
  pty.read_frames(1);
  pty.close_terminal();
  ProgramEnd end = pty.wait_end();
  EXPECT_TRUE(end.signalled);
  EXPECT_EQ(end.code, SIGHUP);
}

// Keys typed while the terminal is too small wait; the display comes back whole by itself.
TEST(TerminalSession, KeysWaitWhileTheTerminalIsTooSmall) {
  PtyProgram pty(
      [](TerminalPlatform& p) {
        show_frame(p);
        Frame f = test_frame();
        for (int k; (k = p.read()) != keys::kEsc;) {
          winsize now{};
          ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &now);
          if (now.ws_row < platform::kRows) ::_exit(77);  // a key delivered while too small
          f.at(2, 1) = {static_cast<std::uint8_t>(k), 0x07};
          p.present(f, Cursor{});
        }
      },
      Reporting::kLegacy);
  pty.read_frames(1);
  pty.resize(20, 70);
  pty.read_until("this one is 70 x 20.");
  pty.type("q");
  pty.resize(25, 80);
  pty.read_frames(4);  // first frame, message, whole redraw, the frame with the key
  Frame expected = test_frame();
  expected.at(2, 1) = {'q', 0x07};
  EXPECT_EQ(pty.terminal().frame(), expected);
  pty.type("\x1b");
  ProgramEnd end = pty.wait_end();
  EXPECT_FALSE(end.signalled);
  EXPECT_EQ(end.code, 0);
}

// Keys sent faster than the program takes them (a held key, a script) wait in the terminal
// while the key queue is full: 10,000 Downs, each three bytes, all arrive, and in order.
TEST(TerminalSession, KeysBeyondAFullQueueWaitInTheTerminal) {
  constexpr int kDowns = 10'000;
  PtyProgram pty(
      [](TerminalPlatform& p) {
        show_frame(p);
        int downs = 0;
        for (;;) {
          if (!p.wait(5000)) ::_exit(71);  // nothing more comes: the rest, 'q' with it, was lost
          const int key = p.read();
          if (key == 'q') break;
          if (key != keys::kDown) ::_exit(70);
          ++downs;
        }
        if (downs != kDowns) ::_exit(71);
      },
      Reporting::kLegacy);
  pty.read_frames(1);
  std::string downs;
  for (int i = 0; i < kDowns; ++i) downs += "\x1b[B";
  pty.type(downs + "q");  // blocks until the program has read the most of it
  ProgramEnd end = pty.wait_end();
  EXPECT_FALSE(end.signalled);
  EXPECT_EQ(end.code, 0) << "71: Downs were lost";
  EXPECT_EQ(pty.terminal().bells(), 0);
}

// A full key queue stops the reading of keys, not the ways out: a terminating signal still ends
// a program that does not take its keys, and Ctrl+C typed at the too-small message behind more
// keys than the queue holds still ends it as an interrupt.
TEST(TerminalSession, AFullQueueStillEnds) {
  const std::string more_than_the_queue(5000, 'x');
  {
    SCOPED_TRACE("SIGTERM");
    PtyProgram pty(
        [](TerminalPlatform& p) {
          show_frame(p);
          for (;;) p.peek();
        },
        Reporting::kLegacy);
    pty.read_frames(1);
    pty.type(more_than_the_queue);
    pty.signal(SIGTERM);
    ProgramEnd end = pty.wait_end();
    EXPECT_TRUE(end.signalled);
    EXPECT_EQ(end.code, SIGTERM);
    expect_back_to_normal(pty);
  }
  {
    SCOPED_TRACE("Ctrl+C at the too-small message");
    PtyProgram pty(
        [](TerminalPlatform& p) {
          show_frame(p);
          for (;;) p.read();
        },
        Reporting::kLegacy);
    pty.read_frames(1);
    pty.resize(20, 70);
    pty.read_until("this one is 70 x 20.");
    pty.type(more_than_the_queue + "\x03");
    ProgramEnd end = pty.wait_end();
    EXPECT_TRUE(end.signalled);
    EXPECT_EQ(end.code, SIGINT);
    expect_back_to_normal(pty);
  }
}

// The keyboard and the speaker over a real terminal: peek leaves the key waiting, a character
// without a code page 437 form beeps and is dropped, beep rings the bell only from 100 Hz.
TEST(TerminalSession, KeyboardAndSpeaker) {
  PtyProgram pty(
      [](TerminalPlatform& p) {
        if (p.wait(0) || p.peek() != 0) ::_exit(70);
        p.beep(50, 10);  // silence
        p.beep(440, 16);
        show_frame(p);
        if (!p.wait(-1) || p.peek() != 'x' || p.peek() != 'x' || p.read() != 'x') ::_exit(71);
        if (p.read() != keys::kCtrlEnter) ::_exit(72);
      },
      Reporting::kLegacy);
  pty.read_frames(1);
  pty.type("\xe2\x82\xacx\x13");  // the euro sign, x, Ctrl+S
  ProgramEnd end = pty.wait_end();
  EXPECT_FALSE(end.signalled);
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(pty.terminal().bells(), 2);
}

}  // namespace
}  // namespace talveron::terminal
