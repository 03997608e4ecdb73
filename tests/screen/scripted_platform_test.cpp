// The scripted platform the tests of every layer run on.

#include "platform/scripted/scripted_platform.h"

#include <gtest/gtest.h>

#include "platform/scripted/frame_text.h"

namespace talveron::scripted {
namespace {

TEST(ScriptedKeyboardTest, KeysArriveAfterTheirPauses) {
  ManualClock clock;
  ScriptedKeyboard keyboard(clock);
  const std::int64_t start = clock.monotonic_ms();
  keyboard.type({'S', 'A'}, 100);  // at +100 and +200
  keyboard.type('N', 600);         // at +800
  EXPECT_EQ(keyboard.peek(), 0);
  EXPECT_FALSE(keyboard.wait(50));  // times out: the clock moves to the limit
  EXPECT_EQ(clock.monotonic_ms() - start, 50);
  EXPECT_TRUE(keyboard.wait(500));  // the key comes first: the clock moves to it
  EXPECT_EQ(clock.monotonic_ms() - start, 100);
  EXPECT_EQ(keyboard.read(), 'S');
  EXPECT_EQ(keyboard.read(), 'A');  // reading waits without limit
  EXPECT_EQ(clock.monotonic_ms() - start, 200);
  EXPECT_FALSE(keyboard.wait(500));
  EXPECT_EQ(keyboard.read(), 'N');
  EXPECT_EQ(clock.monotonic_ms() - start, 800);
  EXPECT_EQ(keyboard.keys_read(), 3);
}

TEST(ScriptedKeyboardTest, ExhaustedScriptIsATestErrorNotAHang) {
  ManualClock clock;
  ScriptedKeyboard keyboard(clock);
  keyboard.type('x');
  EXPECT_EQ(keyboard.read(), 'x');
  EXPECT_FALSE(keyboard.wait(10));  // a limited wait still times out
  EXPECT_THROW(keyboard.read(), ScriptError);
  EXPECT_THROW(keyboard.wait(-1), ScriptError);
}

TEST(ScriptedKeyboardTest, PollingWithoutWaitingIsCaught) {
  ManualClock clock;
  ScriptedKeyboard keyboard(clock);
  keyboard.type('x', 500);
  EXPECT_THROW(
      {
        while (keyboard.peek() == 0) {
        }
      },
      ScriptError);
}

TEST(ManualClockTest, TimeOfDayRollsOverAtMidnight) {
  ManualClock clock;
  clock.set_time_of_day(23, 59, 59, 99);
  EXPECT_EQ(clock.time_of_day(), 8'640'000);
  const std::int64_t before = clock.monotonic_ms();
  clock.advance(10);
  EXPECT_EQ(clock.time_of_day(), 1);
  EXPECT_EQ(clock.monotonic_ms(), before + 10);  // the monotonic clock goes on
}

TEST(FrameTextTest, RowsAsGlyphsAndAttributesAsLetters) {
  platform::Frame frame;
  frame.at(3, 5) = platform::Cell{0xC9, 0x0E};
  frame.at(3, 6) = platform::Cell{0xCD, 0x0E};
  EXPECT_EQ(row_text(frame, 3, 5, 2), "╔═");
  EXPECT_EQ(to_cp437("╔═░"), "\xC9\xCD\xB0");

  const std::string map = attribute_map(frame);
  EXPECT_EQ(map.substr(2 * 81, 6), "aaaabb");
  EXPECT_NE(map.find("a=07 b=0E"), std::string::npos);
}

}  // namespace
}  // namespace talveron::scripted
