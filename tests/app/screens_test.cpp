// The program frame's screens cell by cell: characters and colour attributes.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "context/stop_window.h"
#include "expected_screen.h"
#include "platform/key_codes.h"
#include "platform/scripted/frame_text.h"
#include "tests/app/expected_screens.h"
#include "tests/app/program_run.h"

namespace talveron::app::testing {
namespace {

using screen_check::differences;
using screen_check::ExpectedScreen;
using screen_check::runs;
using screen_check::shown;
using scripted::row_text;

// Esc is taken in the menu and 'x' on the credits screen, so at_key[0] is the menu as it stood
// when Esc was taken.
TEST(MenuScreen, MatchesTheLayoutCellForCell) {
  ProgramRun run;
  write_sample_files(run.files);
  // Set before the run because the menu shows this figure, grouped by thousands: 1234567 becomes
  // "1,234,567".
  run.scripted.memory.bytes = 1'234'567;
  ASSERT_TRUE(run.run({keys::kEsc, 'x'}).ended_normally);
  const platform::Frame& menu = run.keyboard.at_key.at(0);

  EXPECT_EQ(
      differences(main_menu_screen("1,234,567"), shown(menu, run.keyboard.cursor_at_key.at(0))), "")
      << describe(menu);
}

TEST(LoadingScreen, ShowsLoadingInLightGreyWithoutBlinking) {
  ProgramRun run;
  write_sample_files(run.files);
  ASSERT_TRUE(run.run({keys::kEsc, 'x'}).ended_normally);
  // No key is taken while this screen is up, so at_key never holds it; it has to come from the
  // log, as the first frame the display was given.
  const platform::Frame& loading = run.log.frames.at(0);
  std::vector<std::string> rows(25, std::string(80, ' '));
  // 35 blanks, 11 characters and 34 blanks fill the 80 columns, which puts the text at row 12,
  // column 36.
  rows[11] = std::string(35, ' ') + "Loading...." + std::string(34, ' ');
  EXPECT_EQ(
      differences(ExpectedScreen().rows(1, 1, rows).attributes(1, 1, 25, 80, 0x07), shown(loading)),
      "")
      << describe(loading);
}

// The stop window over a menu-like background, called as the update form calls it.
struct StopCase {
  // Becomes part of the test's name, so it may hold letters and digits but no spaces.
  const char* name;
  std::string message;
  std::string shown;  // row 13 from column 18
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.message; }

class StopWindowTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopWindowTest, QuotesCutsAndCentresTheMessage) {
  ProgramRun run;
  // The body is not run here: stop() is called directly and takes its keys from this queue. 'a' is
  // refused with a beep, and Enter closes the window.
  run.scripted.keyboard.type({'a', keys::kEnter});
  // A known key code set beforehand, so that the check after the window can tell whether stop()
  // put it back.
  run.ctx->screens.set_keycode(keys::kDown);
  stop(*run.ctx, GetParam().message);

  ASSERT_EQ(run.keyboard.at_key.size(), 2u);
  const platform::Frame& frame = run.keyboard.at_key[0];
  const std::string& message = GetParam().shown;
  // The message is centred in the 47 columns from 18 to 64, rounding to the left. "'x'" has 3
  // characters: 18 + 44 / 2 = 40. The 46 characters of the whole and cut messages give 18 + 1 / 2
  // = 18.
  const int col = 18 + (47 - static_cast<int>(message.size())) / 2;
  ExpectedScreen expected;
  // Blanks on both sides are compared too, so leftovers of the background would show. For "'x'"
  // they are 23 from column 17 and 22 from column 43, which with the text make the 48 columns
  // between the borders. The attributes go from the whole screen to the window to its title row,
  // each narrower area replacing the wider one.
  expected.text(13, 17, std::string(static_cast<std::size_t>(col - 17), ' '))
      .text(13, col, message)
      .text(13, col + static_cast<int>(message.size()),
            std::string(static_cast<std::size_t>(65 - col) - message.size(), ' '))
      .rows(
          10, 16,
          {runs({{"╔", 1}, {"═", 48}, {"╗", 1}}),
           runs({{"║", 1}, {" ", 11}}) + "Program Stop  Talveron 0.1" + runs({{" ", 11}, {"║", 1}}),
           runs({{"╟", 1}, {"─", 48}, {"╢", 1}})})
      .text(15, 16, "║  Press Esc to quit program, Enter to continue  ║")
      .text(16, 16, runs({{"╚", 1}, {"═", 48}, {"╝", 1}}))
      .attributes(1, 1, 25, 80, 0x07)
      .attributes(10, 16, 7, 50, 0x4F)
      .attributes(11, 17, 1, 48, 0x4E);
  EXPECT_EQ(differences(expected, shown(frame)), "") << describe(frame);

  // A key other than Enter beeps; Enter restores the screen and the key code before it.
  EXPECT_EQ(run.scripted.speaker.beeps().size(), 1u);
  EXPECT_EQ(run.ctx->screens.keycode(), keys::kDown);
  // Hands the restored screen to the display; the last logged frame could otherwise still be the
  // window.
  run.ctx->screens.flush();
  EXPECT_EQ(
      differences(ExpectedScreen().attributes(1, 1, 25, 80, 0x07), shown(run.log.frames.back())),
      "");
  EXPECT_EQ(row_text(run.log.frames.back(), 13), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, StopWindowTest,
    ::testing::Values(
        // 44 characters: shown whole between its quotes.
        StopCase{"Whole", "Cannot Open STATES.DAT - Error: DISK FULL ab",
                 "'Cannot Open STATES.DAT - Error: DISK FULL ab'"},
        // Longer: the closing quote and everything after the 46th character are lost.
        StopCase{"Cut", "Error: RECORD NOT AVAILABLE Deleting from TALVERON",
                 "'Error: RECORD NOT AVAILABLE Deleting from TAL"},
        StopCase{"OneCharacter", "x", "'x'"}),
    [](const ::testing::TestParamInfo<StopCase>& param) { return std::string(param.param.name); });

TEST(StopWindow, EscEndsTheProgramWithStatusZeroAndPutsTheScreenBack) {
  // Each key gets its own ProgramRun, since the exit leaves stop() by an exception and the next
  // key needs a fresh screen and log.
  for (int key : {keys::kEsc, keys::kCtrlEsc, keys::kCtrlQ}) {
    ProgramRun run;
    run.scripted.keyboard.type(key);
    try {
      stop(*run.ctx, "Cannot Open TALVERON.DAT - Error: ACCESS DENIED");
      ADD_FAILURE() << "key " << key << " must end the program";
    } catch (const platform::ProgramExit& exit) {
      EXPECT_EQ(exit.status, 0);
    }
    // The exception has already left stop(), so this flush shows what stop() restored on its way
    // out.
    run.ctx->screens.flush();
    EXPECT_EQ(row_text(run.log.frames.back(), 13), std::string(80, ' ')) << key;
  }
}

TEST(CreditsScreen, StaysUpForItsPauseEvenWithAKeyWaitingThenTakesOneKey) {
  ProgramRun run;
  write_sample_files(run.files);
  const std::int64_t start = run.scripted.clock.monotonic_ms();
  // Both keys are queued before the body starts, so 'x' is already waiting when the credits appear
  // and could cut a pause that merely waited for a key.
  ASSERT_TRUE(run.run({keys::kEsc, 'x'}).ended_normally);
  const platform::Frame& credits = run.keyboard.at_key.at(1);
  EXPECT_NE(row_text(credits, 8).find("T A L V E R O N"), std::string::npos) << describe(credits);
  EXPECT_NE(row_text(credits, 12).find("zipcodes 8.0.0"), std::string::npos);
  EXPECT_GE(run.scripted.clock.monotonic_ms() - start, 400);
  // Nothing left in the queue means the credits did take the 'x' after their pause.
  EXPECT_EQ(run.scripted.keyboard.pending(), 0u);
}

}  // namespace
}  // namespace talveron::app::testing
