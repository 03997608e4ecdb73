// F1 and the help window: over a screen with keys, wherever a key is read, it shows every key
// with its meaning; the key that closes it goes nowhere and the display is back as it was. Over
// a screen without keys F1 stays a key like any other.

#include <optional>
#include <string>
#include <vector>

#include "screen/key_help.h"
#include "test_screens.h"

namespace talveron::screen::testing {
namespace {

using screen_check::runs;

constexpr KeyHelp kFormKeys[] = {
    {"Enter", "Next", "The next field"},
    {"Ctrl+Home", "", "The first field"},
};
constexpr ScreenDef kKeyedForm = kForm.with_keys(kFormKeys);

// Every frame the display gets, and the one on it (with its cursor) each time a key is taken.
class FrameLog : public platform::Display {
 public:
  void present(const platform::Frame& frame, const platform::Cursor& cursor) override {
    frame_ = frame;
    cursor_ = cursor;
  }
  platform::Frame frame_{};
  platform::Cursor cursor_{};
};

class Snapshots : public platform::Keyboard {
 public:
  Snapshots(scripted::ScriptedKeyboard& keys, FrameLog& log) : keys_(keys), log_(log) {}
  int peek() override { return keys_.peek(); }
  bool wait(int timeout_ms) override { return keys_.wait(timeout_ms); }
  int read() override {
    frames.push_back(log_.frame_);
    cursors.push_back(log_.cursor_);
    return keys_.read();
  }
  std::vector<platform::Frame> frames;
  std::vector<platform::Cursor> cursors;

 private:
  scripted::ScriptedKeyboard& keys_;
  FrameLog& log_;
};

class HelpWindow : public ScreenTest {
 protected:
  FrameLog log;
  Snapshots keyboard{p.keyboard, log};
  platform::Platform logged{log, keyboard, p.speaker, p.clock, p.memory};
  Screens help_screens{logged};

  OpenScreen open_keyed_form() {
    text::store(city, "SPRINGFIELD");
    return help_screens.open_screen(kKeyedForm, {.texts = {city, state, zip}});
  }
};

// The window over the form: centred, its keys with their meanings, the note, "Any key returns".
TEST_F(HelpWindow, ShowsEveryKeyWithItsMeaningOverAnEntryField) {
  auto form = open_keyed_form();
  help_screens.set_key_note("No TALVERON.DAT here");
  help_screens.select_field(2);  // the city
  p.keyboard.type({keys::f(1), 'x', keys::kEnter});
  help_screens.accept();

  ASSERT_EQ(keyboard.frames.size(), 3u);
  const std::string side = "║" + std::string(29, ' ') + "║";
  ExpectedScreen help;
  help.rows(9, 25,
            {runs({{"╔", 1}, {"═", 11}}) + " Keys " + runs({{"═", 12}, {"╗", 1}}), side,
             "║  Enter     The next field   ║", "║  Ctrl+Home The first field  ║", side,
             "║  No TALVERON.DAT here       ║", side, "║       Any key returns       ║",
             runs({{"╚", 1}, {"═", 29}, {"╝", 1}})})
      .attributes(9, 25, 9, 31, 0x70)
      .attributes(11, 28, 1, 5, 0x71)
      .attributes(12, 28, 1, 9, 0x71)
      .cursor(platform::Cursor{false});
  EXPECT_EQ(
      screen_check::differences(help, screen_check::shown(keyboard.frames[1], keyboard.cursors[1])),
      "")
      << scripted::describe(keyboard.frames[1], keyboard.cursors[1]);

  // Closed: the form as it was, the cursor in the field again; 'x' was typed nowhere.
  EXPECT_EQ(keyboard.frames[2], keyboard.frames[0]);
  EXPECT_EQ(keyboard.cursors[2], keyboard.cursors[0]);
  EXPECT_TRUE(keyboard.cursors[0].visible);
  EXPECT_EQ(help_screens.field(), 2);
  EXPECT_EQ(help_screens.keycode(), keys::kEnter);
  EXPECT_EQ(text::clip(text::view(city)), "SPRINGFIELD");
  EXPECT_EQ(beeps(), 0);
}

// A wait with a time limit goes on while the window is open, to its own end: a key typed after
// the window closed and before that end ends it as ever; when the window stays open past the
// end, the wait ends as soon as it closes. Neither F1 nor the key that closed the window is left.
TEST_F(HelpWindow, ATimedWaitGoesOnToItsEndAndFindsNoKeyOfTheWindow) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> keys;  // key, milliseconds after the one before
    bool key_came;
    std::int64_t ended_after_ms;
  };
  const Case cases[] = {
      {"closed within the wait", {{keys::f(1), 100}, {'x', 100}}, false, 500},
      {"closed after its end", {{keys::f(1), 100}, {'x', 700}}, false, 800},
      {"a key after the window", {{keys::f(1), 100}, {'x', 100}, {'a', 100}}, true, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto form = open_keyed_form();
    for (const auto& [key, after] : c.keys) p.keyboard.type(key, after);
    const std::int64_t start = p.clock.monotonic_ms();
    EXPECT_EQ(help_screens.wait_for_key(50), c.key_came);
    EXPECT_EQ(p.clock.monotonic_ms() - start, c.ended_after_ms);
    EXPECT_EQ(help_screens.keyboard(), c.key_came ? 'a' : 0);
    if (c.key_came) help_screens.ask();
    EXPECT_EQ(p.keyboard.pending(), 0u);
    EXPECT_EQ(log.frame_, keyboard.frames.front()) << "the display as it was";
    keyboard.frames.clear();
  }
}

// ask() and keyboard() take F1 for the window too; over a screen without keys, F1 is a key.
TEST_F(HelpWindow, AskAndKeyboardOpenItTooAndWithoutKeysF1IsAKey) {
  {
    auto form = open_keyed_form();
    p.keyboard.type({keys::f(1), 'x', 'y', keys::f(1), 'z'});
    help_screens.ask();
    EXPECT_EQ(help_screens.keycode(), 'y');
    EXPECT_EQ(help_screens.keyboard(), 0);
    EXPECT_EQ(p.keyboard.pending(), 0u);
  }
  text::store(city, "SPRINGFIELD");
  auto plain = help_screens.open_screen(kForm, {.texts = {city, state, zip}});
  keyboard.frames.clear();
  p.keyboard.type({keys::f(1), keys::kEnter});
  EXPECT_EQ(help_screens.keyboard(), keys::f(1));
  help_screens.select_field(2);
  help_screens.accept();
  EXPECT_EQ(beeps(), 1) << "an entry field beeps at a key it does not handle";
  EXPECT_EQ(keyboard.frames.size(), 2u);
}

}  // namespace
}  // namespace talveron::screen::testing
