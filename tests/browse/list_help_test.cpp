// F1 over a list: the help window opens over the list whether a key waits out its type-ahead
// pause or the list waits for a key; when it closes, the list is back cell for cell as it was, the
// locate text kept, the key that closed the window typed nowhere, and a pending key acts as it
// would have.

#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "tests/browse/list_run.h"

namespace talveron::browse::testing {
namespace {

class ListHelp : public ListRun {
 protected:
  // The index in display.frames of the first frame showing the help window.
  std::size_t help_frame() const {
    for (std::size_t i = 0; i < display.frames.size(); ++i) {
      if (scripted::frame_text(display.frames[i]).find("Any key returns") != std::string::npos)
        return i;
    }
    return display.frames.size();
  }
};

// 'G' finds Gary (on the last page, from Dover); then 'e', and within its pause F1 and, in the
// window, 'x'. The window shows over the list as the pause shows it (the bar on Gary, "Ge" on the
// locate line); closed, that same list comes back; the pause runs to its end, and then 'e' acts:
// "Ge" finds Helena. Nothing of 'x' is typed.
TEST_F(ListHelp, APendingKeyStillActsAfterTheWindowWithItsLocateText) {
  open(fifteen_cities());
  scripted.keyboard.type('G', 1000);
  scripted.keyboard.type('e', 1000);
  scripted.keyboard.type(keys::f(1), 100);
  scripted.keyboard.type('x', 200);
  scripted.keyboard.type(keys::kEsc, 1000);
  run({});

  ASSERT_EQ(keyboard.at_key.size(), 5u);  // G, e, F1, x (the window's), Esc
  const std::size_t help = help_frame();
  ASSERT_GT(help, 0u);
  ASSERT_LT(help + 1, display.frames.size());
  EXPECT_EQ(display.frames[help], keyboard.at_key[3]) << "the window waits for 'x'";
  ListView pausing = page_from(4, 4, "Ge");
  pausing.gaps = ListView::Gaps::kUnchecked;
  EXPECT_EQ(window_differences(pausing, display.frames[help - 1]), "");
  EXPECT_EQ(display.frames[help + 1], display.frames[help - 1]) << "back cell for cell";

  ListView located = page_from(4, 5, "Ge");
  located.gaps = ListView::Gaps::kUnchecked;
  EXPECT_EQ(window_differences(located, keyboard.at_key[4]), "");
  EXPECT_TRUE(scripted.speaker.beeps().empty());
}

// The list waiting for a key, "Ko" on its locate line (the bar on Lima, the first city not below
// it): F1 and 'x' leave it as it was, the locate text too, and the next key (Down) acts on it as
// ever.
TEST_F(ListHelp, AWaitingListIsBackAsItWasAndKeepsItsLocateText) {
  open(fifteen_cities());
  run({'K', 'o', keys::f(1), 'x', keys::kDown, keys::kEsc});

  ASSERT_EQ(keyboard.at_key.size(), 6u);
  ListView waiting = page_from(4, 9, "Ko");
  waiting.gaps = ListView::Gaps::kUnchecked;
  EXPECT_EQ(window_differences(waiting, keyboard.at_key[2]), "");
  EXPECT_NE(scripted::frame_text(keyboard.at_key[3]).find("Any key returns"), std::string::npos);
  EXPECT_EQ(keyboard.at_key[4], keyboard.at_key[2]);
  ListView moved = page_from(4, 10, "Ko");  // Down: the bar a row down
  moved.gaps = ListView::Gaps::kUnchecked;
  EXPECT_EQ(window_differences(moved, keyboard.at_key[5]), "");
}

}  // namespace
}  // namespace talveron::browse::testing
