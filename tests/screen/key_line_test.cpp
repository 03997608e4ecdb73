// The key line: which keys it names when they do not all fit, where the aside and a note go, the
// colours; and that it follows the screen waiting for a key, reaching the display only when it
// changes.

#include <string>
#include <vector>

#include "screen/key_help.h"
#include "test_screens.h"

namespace talveron::screen::testing {
namespace {

// The keys of a list, more than fit on one line; the help-only ones are never named.
constexpr KeyHelp kListKeys[] = {
    {"Ins", "Add", "Add a record"},
    {"Enter", "Change", "Change the highlighted record"},
    {"Del", "Delete", "Delete the highlighted record"},
    {"Esc", "Back", "Back to the menu"},
    {"Ctrl+X", "Close", "Close the list at once"},
    {"Ctrl+Home", "First", "The first page"},
    {"Ctrl+End", "Last", "The last page"},
    {"F1", "Help", "These keys"},
    {"Up/Down", "", "Move the bar"},
};
constexpr KeyHelp kFewKeys[] = {
    {"Enter", "Next", "The next field"},
    {"Up", "Back", "The field before"},
    {"Ins", "", "Insert or overwrite"},
};

std::string line_text(const platform::KeyLine& line) {
  std::string text;
  for (const platform::Cell& cell : line) text += static_cast<char>(cell.ch);
  return text;
}

std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

struct ComposeCase {
  const char* name;
  std::span<const KeyHelp> keys;
  std::string note;
  std::string aside;
  std::string text;  // the 80 columns
};

void PrintTo(const ComposeCase& c, std::ostream* out) { *out << c.name; }

class ComposeKeyLine : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeKeyLine, NamesTheShortestKeysThatFitInTheTablesOrder) {
  const ComposeCase& c = GetParam();
  const platform::KeyLine line = compose_key_line(c.keys, c.note, c.aside);
  EXPECT_EQ(line_text(line), c.text);
}

// The keys' names in white, which without colour shows bold; the rest in the display's light
// grey; a note in yellow.
TEST(KeyLineColours, KeysStandOut) {
  const platform::KeyLine line = compose_key_line(kFewKeys, "", "");
  std::string looks;
  for (const platform::Cell& cell : line) looks += cell.attr == kKeyLineKey ? 'k' : '.';
  EXPECT_EQ(looks, "kkkkk.......kk" + std::string(66, '.'));
  for (const platform::Cell& cell : line) ASSERT_TRUE(cell.attr == 0x0F || cell.attr == 0x07);
  const platform::KeyLine note = compose_key_line(kFewKeys, "Esc, then run it", "");
  EXPECT_EQ(note[0].attr, 0x0E);
  EXPECT_EQ(note[15].attr, 0x0E);
  EXPECT_EQ(note[16].attr, 0x07);
}

const std::string kAllButTheLast = "Ins Add  Enter Change  Del Delete  Esc Back  Ctrl+X Close";

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposeKeyLine,
    ::testing::Values(
        ComposeCase{"AllFit", kFewKeys, "", "", padded("Enter Next  Up Back")},
        // 81 columns with Ctrl+End Last: the two longest are left out, F1 Help kept.
        ComposeCase{"TheShortestThatFit", kListKeys, "", "", padded(kAllButTheLast + "  F1 Help")},
        // Room for the aside first: Ctrl+X Close, as long as Enter Change but later, goes too.
        ComposeCase{"AsideAtTheRightEnd", kListKeys, "", "42,745 records",
                    "Ins Add  Enter Change  Del Delete  Esc Back  F1 Help" + std::string(14, ' ') +
                        "42,745 records"},
        ComposeCase{"NoteInPlaceOfTheKeys", kListKeys,
                    "No TALVERON.DAT here: Esc, then run talveron-db init", "6 records",
                    padded("No TALVERON.DAT here: Esc, then run talveron-db init")},
        ComposeCase{"AsideTooLongIsLeftOut", kFewKeys, "", std::string(81, 'x'),
                    padded("Enter Next  Up Back")},
        ComposeCase{"NoKeys", {}, "", "", padded("")}),
    [](const ::testing::TestParamInfo<ComposeCase>& param) {
      return std::string(param.param.name);
    });

// The key line is the current screen's: a window without keys over it has none, and closing the
// window brings the screen's back. It reaches the display before the frame it goes with, and only
// when it changes, however many waits there are.
TEST_F(ScreenTest, TheKeyLineFollowsTheScreenThatWaits) {
  constexpr ScreenDef kKeyedForm = kForm.with_keys(kFewKeys);
  auto form = screens.open_screen(kKeyedForm, {.texts = {city, state, zip}});
  p.keyboard.type({keys::kEnter, keys::kEnter, keys::kEnter});
  screens.accept();
  screens.accept();
  EXPECT_EQ(line_text(p.display.key_line()), padded("Enter Next  Up Back"));
  EXPECT_EQ(p.display.key_lines(), 1);
  EXPECT_EQ(screens.key_line(), p.display.key_line());
  {
    auto pair = screens.open_screen(kPair, {.texts = {city, state}});
    screens.flush();
    EXPECT_EQ(line_text(p.display.key_line()), padded(""));
  }
  screens.flush();
  EXPECT_EQ(line_text(p.display.key_line()), padded("Enter Next  Up Back"));

  screens.set_key_aside("3 records");
  screens.set_key_aside("3 records");
  screens.accept();
  EXPECT_EQ(line_text(p.display.key_line()),
            padded("Enter Next  Up Back").replace(71, 9, "3 records"));
  screens.set_keys(kListKeys);
  screens.set_key_note("Esc, then run it");
  screens.flush();
  EXPECT_EQ(line_text(p.display.key_line()), padded("Esc, then run it"));
  screens.flush();
  EXPECT_EQ(p.display.key_lines(), 5);
}

}  // namespace
}  // namespace talveron::screen::testing
