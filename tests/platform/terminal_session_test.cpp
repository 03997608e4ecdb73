// The terminal comes back as it was found on every way out, checked in child processes on a
// pseudo-terminal: the termios the program found, the main screen, the cursor shown, autowrap,
// no bracketed paste, no Alt prefixing, the keypad in its normal mode, the key reporting undone,
// and nothing ended that was not begun; where the terminal reports its modes at start-up, each
// mode as it was found.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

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
  EXPECT_EQ(t.unbegun_update_ends(), 0) << "a synchronized update ended that was not begun";
  EXPECT_FALSE(t.mode(66)) << "keypad left in application mode";
  EXPECT_EQ(t.kitty_flags_depth(), 0);
  EXPECT_EQ(t.modify_other_keys(), 0);
}

void expect_in_program_modes(PtyProgram& pty, Reporting reporting) {
  termios now = pty.current_modes();
  EXPECT_FALSE(now.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_TRUE(pty.terminal().mode(1049));
  EXPECT_TRUE(pty.terminal().mode(2004));
  EXPECT_FALSE(pty.terminal().mode(7));
  EXPECT_TRUE(pty.terminal().mode(66)) << "keypad not in application mode";
  EXPECT_EQ(pty.terminal().kitty_flags_depth(), reporting == Reporting::kKitty ? 1 : 0);
  EXPECT_EQ(pty.terminal().modify_other_keys(), reporting == Reporting::kKitty ? 0 : 2);
}

struct WayOut {
  const char* name;
  PtyProgram::Body body;
  int signal_sent;  // sent by the test once the frame is up; 0: none
  ProgramEnd end;
  std::string_view typed = {};  // typed by the test once the frame is up
};

void wait_for_a_key(TerminalPlatform& p) {
  show_frame(p);
  p.read();
}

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
      // Ctrl+C ends the program as an interrupt, in each form a terminal sends it.
      {"Ctrl+C", wait_for_a_key, 0, {true, SIGINT}, "\x03"},
      {"kitty's Ctrl+C", wait_for_a_key, 0, {true, SIGINT}, "\x1b[99;5u"},
      {"modifyOtherKeys' Ctrl+C", wait_for_a_key, 0, {true, SIGINT}, "\x1b[27;5;99~"},
  };
  for (Reporting reporting : {Reporting::kLegacy, Reporting::kKitty}) {
    for (const WayOut& way : cases) {
      SCOPED_TRACE(std::string(way.name) + (reporting == Reporting::kKitty ? " (kitty)" : ""));
      PtyProgram pty(way.body, reporting);
      pty.read_frames(1);
      if (way.signal_sent || !way.typed.empty()) expect_in_program_modes(pty, reporting);
      if (way.signal_sent) pty.signal(way.signal_sent);
      pty.type(way.typed);
      ProgramEnd end = pty.wait_end();
      EXPECT_EQ(end.signalled, way.end.signalled);
      EXPECT_EQ(end.code, way.end.code);
      expect_back_to_normal(pty);
    }
  }
}

// SIGTSTP, and the suspend key in each form a terminal sends it: the terminal restored while the
// program is stopped, and on resume the program's modes and the whole screen back, the program
// waiting for its next key as before.
TEST(TerminalSession, SuspendRestoresAndResumeRedrawsEverything) {
  struct Suspend {
    const char* how;
    int signal;
    std::string_view typed;
  };
  const Suspend ways[] = {
      {"SIGTSTP", SIGTSTP, ""},
      {"Ctrl+Z", 0, "\x1a"},
      {"kitty's Ctrl+Z", 0, "\x1b[122;5u"},
      {"modifyOtherKeys' Ctrl+Z", 0, "\x1b[27;5;122~"},
  };
  for (const Suspend& way : ways) {
    SCOPED_TRACE(way.how);
    PtyProgram pty(
        [](TerminalPlatform& p) {
          show_frame(p);
          for (int k; (k = p.read()) != keys::kEsc;) {
            if (k == keys::ctrl('Z')) ::_exit(70);  // the suspend key is no key of the program
          }
        },
        Reporting::kLegacy);
    pty.read_frames(1);
    if (way.signal) pty.signal(way.signal);
    pty.type(way.typed);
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
}

// A terminal that reports its modes at start-up gets each back as it was: a mode found set is
// left set, one found reset is reset, one it does not know is never sent. The program runs in
// its own modes meanwhile, wherever the terminal lets it.
TEST(TerminalSession, ModesGoBackAsTheTerminalReportedThem) {
  struct Found {
    const char* name;
    PtyProgram::Terminal terminal;
    bool set_at_the_end;  // metaSendsEscape, bracketed paste, the application keypad
  };
  const Found cases[] = {
      {"found reset", {.answers_mode_queries = true}, false},
      {"found set",
       {.answers_mode_queries = true, .modes_set = "\x1b[?1036h\x1b[?2004h\x1b=\x1b[?7l\x1b[?25l"},
       true},
      {"not known", {.answers_mode_queries = true, .unknown_modes = {1036, 2004}}, false},
  };
  for (const Found& found : cases) {
    for (bool suspended : {false, true}) {
      SCOPED_TRACE(std::string(found.name) + (suspended ? ", suspended" : ", at the end"));
      PtyProgram pty(
          [](TerminalPlatform& p) {
            show_frame(p);
            while (p.read() != keys::kEsc) {
            }
          },
          found.terminal);
      pty.read_frames(1);
      GridEmulator& t = pty.terminal();
      EXPECT_TRUE(t.mode(66));
      EXPECT_FALSE(t.mode(7));
      EXPECT_EQ(t.mode(1036) && t.mode(2004), found.terminal.unknown_modes.empty());
      if (suspended) {
        pty.type("\x1a");
        pty.wait_stopped();
      } else {
        pty.type("\x1b");
        EXPECT_EQ(pty.wait_end().code, 0);
      }
      EXPECT_TRUE(same_modes(pty.current_modes(), pty.original_modes()));
      EXPECT_FALSE(t.mode(1049));
      EXPECT_EQ(t.mode(1036), found.set_at_the_end);
      EXPECT_EQ(t.mode(2004), found.set_at_the_end);
      EXPECT_EQ(t.mode(66), found.set_at_the_end);
      EXPECT_EQ(t.mode(7), !found.set_at_the_end);
      EXPECT_EQ(t.cursor_visible(), !found.set_at_the_end);
      EXPECT_FALSE(t.mode(2026));
      EXPECT_EQ(t.unbegun_update_ends(), 0);
      EXPECT_EQ(t.kitty_flags_depth(), 0);
      EXPECT_EQ(t.modify_other_keys(), 0);
      for (std::string_view mode : {"?1036", "?2004"}) {
        EXPECT_EQ(pty.transcript().find(std::string(mode) + "h") == std::string::npos,
                  !found.terminal.unknown_modes.empty());
      }
      for (const std::string& problem : t.problems())
        EXPECT_EQ(problem.find("does not know"), std::string::npos) << problem;
    }
  }
}

// A way out while a frame is on its way to the terminal ends the synchronized update the frame
// began, so that the terminal draws again for the shell; resumed, the rest of the frame comes
// inside an update again.
TEST(TerminalSession, AFrameCutByAWayOutEndsItsUpdate) {
  for (int sig : {SIGSEGV, SIGTSTP}) {
    SCOPED_TRACE(sig == SIGSEGV ? "a crash" : "a suspend");
    PtyProgram pty(
        [](TerminalPlatform& p) {
          show_frame(p);
          Frame other;
          for (platform::Cell& c : other.cells) c = {'#', 0x4E};
          for (int i = 0;; ++i) p.present(i % 2 ? test_frame() : other, Cursor{});
        },
        Reporting::kLegacy);
    pty.read_frames(1);
    // The test reads no more for a while: the terminal's buffer fills, and the program waits
    // to write the rest of a frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pty.signal(sig);
    if (sig == SIGTSTP) {
      pty.wait_stopped();
    } else {
      EXPECT_TRUE(pty.wait_end().signalled);
    }
    GridEmulator& t = pty.terminal();
    EXPECT_FALSE(t.mode(2026)) << "the cut frame's update left open";
    EXPECT_EQ(t.unbegun_update_ends(), 0);
    EXPECT_FALSE(t.mode(1049));
    if (sig == SIGTSTP) {
      pty.signal(SIGCONT);
      const std::size_t resumed_at = pty.transcript().size();
      int ends = 0;
      for (std::size_t at = 0; (at = pty.transcript().find("\x1b[?2026l", at)) != std::string::npos;
           ++at)
        ++ends;
      pty.read_until("\x1b[?2026l", ends + 3);  // whatever the frames are, three more ends
      EXPECT_EQ(t.unbegun_update_ends(), 0) << "the rest of the cut frame came outside an update";
      EXPECT_TRUE(pty.transcript().find("\x1b[?1049h", resumed_at) != std::string::npos);
    }
  }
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
