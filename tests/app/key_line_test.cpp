// The key line of every screen, headless: in a terminal of 80 x 26 the row under the display
// names the keys of the screen that waits (or, at a stop of start-up, what to do instead); in
// 80 x 25 and 80 x 24 there is no row for it and the terminal shows what it always showed.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "data/data_file.h"
#include "expected_screen.h"
#include "platform/key_codes.h"
#include "platform/scripted/terminal_view.h"
#include "tests/app/program_run.h"

namespace talveron::app::testing {
namespace {

using screen_check::differences;
using screen_check::ExpectedScreen;
using screen_check::shown;

std::string text_of(const platform::KeyLine& line) {
  std::string text;
  for (const platform::Cell& cell : line) text += static_cast<char>(cell.ch);
  return text;
}

std::string row_text(const scripted::TerminalView& view, int row) {
  std::string text;
  for (int col = 1; col <= view.cols; ++col) text += static_cast<char>(view.at(row, col).ch);
  return text;
}

// The text from column 1, and the aside ending in column 80.
std::string line(const std::string& keys, const std::string& aside = "") {
  return keys + std::string(80 - keys.size() - aside.size(), ' ') + aside;
}

std::vector<std::uint8_t> garbage(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return bytes;
}

struct KeyLineCase {
  const char* name;
  std::function<void(ProgramRun&)> setup;  // the files, and a fault to come
  std::vector<int> keys;                   // each a second after the one before
  std::size_t moment;                      // when the program took this key (from 0)
  std::string key_line;                    // the 80 columns at that moment
};

void PrintTo(const KeyLineCase& c, std::ostream* out) { *out << c.name; }

// A count of a few records leaves room for every key of the list.
const std::string kListKeys = "Ins Add  Enter Change  Del Delete  Esc Back  Ctrl+X Close  F1 Help";

std::vector<KeyLineCase> key_line_cases() {
  using namespace keys;
  const auto sample = [](ProgramRun& run) { write_sample_files(run.files); };
  // The form's add of Hope AR 71801, from the city-name list.
  const std::vector<int> add = {kDown,  kEnter, kIns, 'H', 'o', 'p', 'e',    kEnter, 'A',  'R',
                                kEnter, '7',    '1',  '8', '0', '1', kEnter, kEsc,   kEsc, 'x'};
  return {
      {"Menu", sample, {kEsc, 'x'}, 0, line("Up/Down Move  Enter Open  Esc Leave  F1 Help")},
      {"CityList", sample, {kDown, kEnter, kEsc, kEsc, 'x'}, 2, line(kListKeys, "6 records")},
      {"ZipList", sample, {kDown, kDown, kEnter, kEsc, kEsc, 'x'}, 3, line(kListKeys, "6 records")},
      {"CountAfterAnAdd", sample, add, 17, line(kListKeys, "7 records")},
      {"StatePicker",
       sample,
       {kEnter, kEsc, kEsc, 'x'},
       1,
       line("Enter Pick  Esc Back  Ctrl+X Close  Ctrl+Home First  Ctrl+End Last  F1 Help")},
      {"CitiesOfAState",
       sample,
       {kEnter, kEnter, kEsc, kEsc, kEsc, 'x'},
       2,
       line("Ins Add  Enter Change  Del Delete  Esc States  Ctrl+X Menu  F1 Help")},
      {"Form",
       sample,
       {kDown, kEnter, kIns, kCtrlEsc, kEsc, kEsc, 'x'},
       3,
       line("Enter Next  Up Back  Ctrl+S Save  Esc Cancel")},
      {"DeleteConfirmation",
       sample,
       {kDown, kEnter, kDel, kEsc, kEsc, kEsc, 'x'},
       3,
       line("Enter Delete  Esc Keep")},
      {"StopWindowAfterAFailedWrite",
       // The delete's first call fails, with the disk full.
       [](ProgramRun& run) {
         write_sample_files(run.files);
         run.keyboard.on_key = [&run](std::size_t key) {
           if (key == 3) run.faulty.fail_call(1, ENOSPC);
         };
       },
       {kDown, kEnter, kDel, kEnter, kEnter, kEsc, kEsc, 'x'},
       4,
       line("Enter Continue  Esc End Talveron")},
      {"CreditsScreen", sample, {kEsc, 'x'}, 1, line("Any key End Talveron")},
      {"StopWindowAtStartUp",
       [](ProgramRun& run) {
         write_sample_files(run.files);
         run.files.set_read_only("TALVERON.DAT", true);
       },
       {kEnter, kEsc},
       1,
       line("Esc End Talveron")},
      {"NoZipFileAtStartUp",
       [](ProgramRun& run) { write_state_file(run.files, sample_states()); },
       {kEsc},
       0,
       line("No TALVERON.DAT here: Esc, then run talveron-db init")},
      {"DamagedKeyFileAtStartUp",
       [](ProgramRun& run) {
         write_sample_files(run.files);
         run.files.set_contents("TALVERON.ZIPKEY", garbage(4096));
       },
       {kEsc},
       0,
       line("TALVERON.ZIPKEY is damaged: Esc, then run talveron-db repair")},
      {"DamagedDataFileAtStartUp",
       [](ProgramRun& run) {
         write_sample_files(run.files);
         std::vector<std::uint8_t> bytes = run.files.contents("TALVERON.DAT");
         bytes[data::kDataHeaderSize + 7] ^= 0x04;  // a bit of record 1, found by the rebuild
         run.files.set_contents("TALVERON.DAT", bytes);
         run.files.remove("TALVERON.CITYKEY");
       },
       {kEsc},
       0,
       line("TALVERON.DAT needs repair: Esc, then run talveron-db repair")},
  };
}

class KeyLine : public ::testing::TestWithParam<KeyLineCase> {};

TEST_P(KeyLine, ShowsUnderTheDisplayOnlyWhereThereIsARowForIt) {
  const KeyLineCase& c = GetParam();
  ProgramRun run;
  c.setup(run);
  run.scripted.keyboard.type(c.keys, 1000);
  run.run({});
  ASSERT_GT(run.keyboard.at_key.size(), c.moment) << "the keys do not lead there";
  const platform::Frame& frame = run.keyboard.at_key[c.moment];
  const platform::KeyLine& key_line = run.keyboard.key_line_at_key[c.moment];
  EXPECT_EQ(text_of(key_line), c.key_line);

  // 80 x 26: the display as it is, the key line under it.
  const scripted::TerminalView tall = scripted::terminal_view(frame, key_line, 26, 80);
  EXPECT_EQ(row_text(tall, 26), c.key_line);
  ExpectedScreen display = ExpectedScreen::whole(frame);
  EXPECT_EQ(differences(display, shown(tall)), "");
  // 80 x 25 and 80 x 24: exactly what they showed before, rows 2 to 25 in 24 rows.
  EXPECT_EQ(differences(display, shown(scripted::terminal_view(frame, key_line, 25, 80))), "");
  const scripted::TerminalView short_view = scripted::terminal_view(frame, key_line, 24, 80);
  EXPECT_EQ(differences(display.shifted_up(1), shown(short_view)), "");
  for (int row = 1; row <= 24; ++row) EXPECT_NE(row_text(short_view, row), c.key_line);
}

INSTANTIATE_TEST_SUITE_P(Screens, KeyLine, ::testing::ValuesIn(key_line_cases()),
                         [](const ::testing::TestParamInfo<KeyLineCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace talveron::app::testing
